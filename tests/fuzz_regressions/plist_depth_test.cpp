// Deeply nested property lists. libplist 2.2 parses and frees 100000 nested arrays, but the
// reader's conversion to Qt values recurses once per level and overflows the stack (at about
// 50000 levels in an optimized build, 10000 under AddressSanitizer): a 1.5 MB file ends the
// process. Found by hand beside fuzz_plist, whose inputs are too short to get there.

#include "bundle/property_list.h"

#include <gtest/gtest.h>

namespace {

QByteArray nestedArrays(int depth) {
    return "<plist version=\"1.0\">" + QByteArray("<array>").repeated(depth) +
           QByteArray("</array>").repeated(depth) + "</plist>";
}

TEST(FuzzRegressionPlist, ShallowNestingIsRead) {
    std::optional<QVariant> root = bundle::readPropertyList(nestedArrays(10));
    ASSERT_TRUE(root);
    for (int level = 0; level < 9; ++level) {
        ASSERT_EQ(root->typeId(), QMetaType::QVariantList);
        const QVariantList items = root->toList();
        ASSERT_EQ(items.size(), 1);
        root = items.front();
    }
    EXPECT_TRUE(root->toList().isEmpty());
}

TEST(FuzzRegressionPlist, DeepNestingIsRefusedOrReadWithoutOverflowingTheStack) {
    const std::optional<QVariant> root = bundle::readPropertyList(nestedArrays(100000));
    if (root) {
        EXPECT_EQ(root->typeId(), QMetaType::QVariantList);
    }
}

} // namespace
