/*
 * The settings store keeps each value as a REG_SZ text under a section key built from program and
 * section names, reads it back, and matches names in any case. These tests run on a temporary
 * registry file and check that reads create nothing, what lands where, that codes 1 to 255
 * survive, that a store that cannot be read raises an error without being rewritten, and how
 * SettingToBool reads text.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "platform/registry.h"
#include "temp_registry.h"

using namespace qn;

namespace {

// The checks look at the registry directly under these paths rather than through the store.
const QString kSettingsRoot = QStringLiteral("Software\\VB and VBA Program Settings");
const QString kSectionKey = kSettingsRoot + QStringLiteral("\\Velmarist\\Quennivar");

class SettingsStoreTest : public ::testing::Test {
  protected:
    test::TempRegistry temp;
};

}  // namespace

// A read with a default must leave the registry file absent; later reads of a missing value or
// section add no keys, so only the other program's key sits under the root.
TEST_F(SettingsStoreTest, ReadWithDefaultNeverCreatesAnything) {
    EXPECT_EQ(ReadSetting("Extension", "doc"), "doc");
    EXPECT_EQ(ReadSetting("Option1", "1"), "1");
    EXPECT_FALSE(QFile::exists(temp.path()));

    SaveSetting("Other", "Section", "Key", "v");
    EXPECT_EQ(ReadSetting("Snapshot", ""), "");
    EXPECT_EQ(GetSetting("Velmarist", "Elsewhere", "Snapshot", "False"), "False");
    Registry registry;
    EXPECT_EQ(registry.subKeys(kSettingsRoot), QStringList({"Other"}));
}

TEST_F(SettingsStoreTest, WritesTextWhereWindowsKeepsIt) {
    WriteSetting("Location", QString::fromUtf8("/home/ü/Desktop/"));
    WriteSetting("Option1", "True");
    // The second spelling overwrites the same value, and the name keeps the spelling it was first
    // written with.
    WriteSetting("option1", "False");  // same key, other spelling

    Registry registry;
    EXPECT_EQ(registry.valueNames(kSectionKey), QStringList({"Location", "Option1"}));
    EXPECT_EQ(registry.queryValue(kSectionKey, "Location"),
              (RegValue{REG_SZ, QByteArray("/home/\xc3\xbc/Desktop/")}));
    EXPECT_EQ(ReadSetting("OPTION1", "1"), "False");
    EXPECT_EQ(GetSetting("velmarist", "QUENNIVAR", "location", ""),
              QString::fromUtf8("/home/ü/Desktop/"));

    WriteSetting("Location", "");  // a half-typed, here empty, text is stored as it is
    EXPECT_EQ(ReadSetting("Location", "default"), "");
}

TEST_F(SettingsStoreTest, EveryCodeFrom1To255RoundTrips) {
    QString text;
    for (char16_t code = 1; code <= 255; ++code) text += QChar(code);
    WriteSetting("Snapshot", text);
    EXPECT_EQ(ReadSetting("Snapshot", ""), text);
}

// 2048 '#' bytes are not a registry the store can read; both calls must raise an error naming the
// file, and the unchanged size shows the write did not replace it.
TEST_F(SettingsStoreTest, RefusingStoreRaisesAnError) {
    QFile file(temp.path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, '#'));
    file.close();
    for (auto call : {+[] { WriteSetting("Location", "/x/"); },
                      +[] { (void)ReadSetting("Location", "/x/"); }}) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& error) {
            EXPECT_TRUE(error.description().contains(temp.path())) << error.what();
        }
    }
    EXPECT_EQ(QFileInfo(temp.path()).size(), 2048);
}

// Numbers count as true when not zero; "0x1", "nan", "inf", "1,5" and empty text are refused as
// type mismatches.
TEST(SettingToBool, ConvertsAsTheRuntimeDoes) {
    const struct {
        const char* text;
        bool value;
    } good[] = {
        {"True", true}, {"False", false}, {"true", true}, {"FALSE", false}, {" True ", true},
        {"1", true},    {"0", false},     {"-1", true},   {"1.5", true},    {" 0 ", false},
        {"0.0", false}, {"2", true},      {"-0", false},  {"1e3", true},    {"+3", true},
    };
    for (const auto& c : good) EXPECT_EQ(SettingToBool(c.text), c.value) << c.text;

    for (const char* text : {"", " ", "yes", "Truex", "1a", "abc", "0x1", "nan", "inf", "1,5"}) {
        try {
            SettingToBool(text);
            ADD_FAILURE() << "no error for \"" << text << "\"";
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), err::kTypeMismatch) << text;
            EXPECT_EQ(error.description(), "Type mismatch");
        }
    }
}
