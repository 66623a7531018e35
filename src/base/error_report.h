/*
 * Declares the error-box caption, the fixed location text that each trapped handler names in its
 * error box, and the functions that compose and show that box.
 */
#pragma once
// The common error box: what failed, where, and at which numbered step.

#include "platform/prompts.h"
#include "platform/runtime_error.h"

namespace qn {

inline constexpr const char* kErrorCaption = "Application Error";

// Fixed location texts of the trapped procedures.
namespace where {
inline constexpr const char* kFormLoad = "in Brindlecot2021/08/31.Form1.Form_Load ";
inline constexpr const char* kAddFiles = "in Brindlecot2021/08/31.Form1.PushButton1_Click ";
inline constexpr const char* kLoadSamples = "in Brindlecot2021/08/31.Form1.PushButton2_Click ";
inline constexpr const char* kStartConverting = "in Brindlecot2021/08/31.Form1.PushButton3_Click ";
inline constexpr const char* kAddFolder = "in Brindlecot2021/08/31.Form1.PushButton4_Click ";
inline constexpr const char* kHelp = "in Brindlecot2021/08/31.Form1.PushButton5_Click ";
inline constexpr const char* kClearList = "in Brindlecot2021/08/31.Form1.PushButton6_Click ";
inline constexpr const char* kBrowseOutput = "in Brindlecot2021/08/31.Form1.PushButton7_Click ";
inline constexpr const char* kScanFolders =
    "in Pellorvanith2021/08/31.AddFolder.GetSubDirectories2016 ";
}  // namespace where

// Lines are broken with CR LF and CR, not LF; the dialog layer converts them for display.
QString ErrorBoxText(const QString& description, const QString& location, int label);

// Always shows one OK box with the warning icon and kErrorCaption, whatever the error.
void ReportError(Prompts& prompts, const RuntimeError& error, const QString& location, int label);

}  // namespace qn
