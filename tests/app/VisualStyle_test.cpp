/*
 * Checks that the style sheet loads and covers push buttons and tree views, and that the interface
 * font is an installed family of the expected size.
 */
#include "VisualStyle.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>
#include <gtest/gtest.h>

namespace mapanalyzer {

namespace {

TEST(VisualStyle, StyleSheetComesFromTheResources)
{
    const QString sheet = icebergClassicoStyleSheet();
    EXPECT_TRUE(sheet.contains(QStringLiteral("QPushButton")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("QTreeView")));
}

TEST(VisualStyle, FontIsInstalledThirteenPixelsAndRendersCyrillic)
{
    const QFont font = interfaceFont();
    // The layout's face: the system's on Windows, Wine's metric twin from the install elsewhere.
    EXPECT_EQ(font.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(font.pixelSize(), 13);
    EXPECT_TRUE(QFontDatabase::families().contains(font.family())) << font.family().toStdString();
    const QFontMetrics metrics(font);
    // Family and size could match while the face lacks Cyrillic, so each sample letter is looked
    // up in the font itself.
    for (const QChar c : QStringLiteral("ЗОРНАнализкартыЖё"))
        EXPECT_TRUE(metrics.inFont(c)) << QString(c).toStdString();
}

} // namespace

} // namespace mapanalyzer
