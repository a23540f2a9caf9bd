// Property lists holding a NUL byte inside a string or a dictionary key (found by fuzz_plist).
// libplist 2.2 keeps such a string with its full length, and both plist_get_string_val and, for
// keys, plist_dict_next_item assert that the length equals strlen: the reader aborts the process.
// A damaged defaults file or string table must instead be refused or read without that entry.

#include "bundle/property_list.h"
#include "localization/strings_table.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A raw NUL inside the first string; the second entry is intact.
const char kXmlWithNul[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<plist version=\"1.0\"><dict>"
                           "<key>a</key><string>x\0y</string>"
                           "<key>b</key><string>ok</string>"
                           "</dict></plist>\n";

// A binary dictionary whose key objects are damaged (one holds a NUL), as fuzz_plist found it.
const unsigned char kBinaryWithNulKey[] = {
    0x62, 0x70, 0x6c, 0x69, 0x73, 0x74, 0x30, 0x30, 0xd4, 0x01, 0x03, 0x05, 0x07, 0x02, 0x04, 0x06,
    0x08, 0x5a, 0x64, 0x65, 0x66, 0x61, 0x75, 0x6c, 0x74, 0x56, 0x6f, 0x6c, 0x22, 0x3f, 0x00, 0x00,
    0x00, 0x5b, 0x64, 0x65, 0x66, 0x61, 0x75, 0x6c, 0x74, 0x4c, 0x6f, 0x6f, 0x70, 0x10, 0x01, 0x5f,
    0x10, 0x0f, 0x64, 0x65, 0x30, 0x30, 0xd4, 0x01, 0x03, 0x05, 0x07, 0x02, 0x04, 0x06, 0x08, 0x5a,
    0x64, 0x65, 0x66, 0x61, 0x75, 0x6c, 0x74, 0x56, 0x6f, 0x6c, 0x22, 0x3f, 0x00, 0x00, 0x00, 0x5b,
    0x64, 0x65, 0x66, 0x61, 0x75, 0x6c, 0x74, 0x4c, 0x6f, 0x6f, 0x70, 0x65, 0x6e, 0x08, 0x11, 0x1c,
    0x21, 0x2d, 0x2f, 0x41, 0x42, 0x51, 0x54, 0x5a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0b, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5d};

const QByteArray xmlWithNul(kXmlWithNul, sizeof kXmlWithNul - 1);
// The same list with a plain character in place of the NUL, which both readers take whole.
const QByteArray xmlIntact = QByteArray(xmlWithNul).replace('\0', '-');

TEST(FuzzRegressionPlist, StringsTableWithANulInAStringKeepsOrRefusesTheRest) {
    support::TempDir dir;
    const std::string intact = dir.write("intact.strings", xmlIntact.toStdString());
    const std::optional<localization::StringsTable> control =
        localization::readStringsTable(QString::fromStdString(intact));
    ASSERT_TRUE(control);
    EXPECT_EQ(control->value("a"), "x-y");

    const std::string path = dir.write("Localizable.strings", xmlWithNul.toStdString());
    const std::optional<localization::StringsTable> table =
        localization::readStringsTable(QString::fromStdString(path));
    if (table) {
        EXPECT_EQ(table->value("b"), "ok");
    }
}

TEST(FuzzRegressionPlist, PropertyListWithANulInAStringKeepsOrRefusesTheRest) {
    const std::optional<QVariant> control = bundle::readPropertyList(xmlIntact);
    ASSERT_TRUE(control);
    EXPECT_EQ(control->toMap().value("a").toString(), "x-y");

    const std::optional<QVariant> root = bundle::readPropertyList(xmlWithNul);
    if (root) {
        EXPECT_EQ(root->toMap().value("b").toString(), "ok");
    }
}

TEST(FuzzRegressionPlist, BinaryPropertyListWithANulInAKeyIsReadOrRefused) {
    const QByteArray bytes(reinterpret_cast<const char *>(kBinaryWithNulKey),
                           sizeof kBinaryWithNulKey);
    const std::optional<QVariant> root = bundle::readPropertyList(bytes);
    if (root) {
        EXPECT_EQ(root->typeId(), QMetaType::QVariantMap);
    }
}

} // namespace
