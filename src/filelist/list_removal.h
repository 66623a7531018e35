#pragma once
// The three ways the user removes items: the Delete key, a double-click, "Clear List".
// None of them acts while the window is busy (it shows the hourglass).

#include <functional>

#include "filelist/file_list.h"
#include "platform/prompts.h"

namespace qn {

// Delete key and double-click: removes the selected item, if any. True when one was removed.
bool RemoveSelectedItem(FileList& list, bool busy);

// "Clear List" (PushButton6_Click): one trapped step, label 100, holding the busy test and the
// clearing. Asks and reports nothing.
void ClearList(FileList& list, Prompts& prompts, const std::function<bool()>& isBusy);

}  // namespace qn
