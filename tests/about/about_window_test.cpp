#include "about/unit8.h"

#include "ui/effect_label.h"
#include "ui/scroll_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace velmora {
namespace {

class AboutWindow : public ::testing::Test {
protected:
    QLineEdit currentupd{QStringLiteral("v3.0 Build 21042010")};
    std::unique_ptr<TForm8> form = std::make_unique<TForm8>(currentupd);

    ui::ScrollText& text() { return *form->LMDScrollText1; }
    // Where the top of the text block must be at step n of a pass.
    int expectedTop(int n) {
        const double h = text().height();
        const double t = text().textHeight();
        return static_cast<int>(std::lround((h + t) * (1.0 - n / 200.0))) - static_cast<int>(t);
    }
};

TEST_F(AboutWindow, IsABorderlessBlackWindowWithTitleAndCredits) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("About"));
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form->size(), QSize(443, 206));
    EXPECT_EQ(form->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(form->sLabelFX1->text(), QStringLiteral("DreamBox\nVelmora Player PluS Ultra Light Edition"));
    EXPECT_EQ(form->sLabelFX1->font().pixelSize(), 19);
    EXPECT_TRUE(form->sLabelFX1->font().bold() && form->sLabelFX1->font().italic());
    // The scrolling area fills the lower part, under the title and the version.
    EXPECT_EQ(text().geometry().bottom(), form->height() - 1);
    EXPECT_GE(text().geometry().top(), form->LMDLabelFill1->geometry().bottom());
    EXPECT_GT(text().height(), 0);

    const QStringList credits = text().lines();
    ASSERT_EQ(credits.size(), 17);
    EXPECT_EQ(credits[0], QStringLiteral("Special Thanks to :"));
    EXPECT_EQ(credits[10], QStringLiteral("Contact & Feedback :"));
    EXPECT_EQ(credits[16], QStringLiteral("Enjoy The Show !!"));
    for (int blank : {1, 3, 5, 7, 9, 11, 14, 15})
        EXPECT_TRUE(credits[blank].isEmpty()) << "line " << blank + 1;
    // The three credits: a web address, then the name in brackets.
    for (int credit : {2, 4, 6}) {
        EXPECT_TRUE(credits[credit].endsWith(QLatin1Char(']'))) << credits[credit].toStdString();
        EXPECT_TRUE(credits[credit].contains(QStringLiteral("  ["))) << credits[credit].toStdString();
    }
    EXPECT_TRUE(credits[6].contains(QStringLiteral("     ")));
    EXPECT_TRUE(credits[8].startsWith(QStringLiteral("Velmora Player PluS Ultra Light Edition")));
    EXPECT_FALSE(credits[12].isEmpty());
    EXPECT_FALSE(credits[13].isEmpty());
}

TEST_F(AboutWindow, ShowsTheVersionHeldByTheMainWindowAtEachShowing) {
    form->show();
    EXPECT_EQ(form->LMDLabelFill1->text(), QStringLiteral("v3.0 Build 21042010"));
    form->close();
    currentupd.setText(QStringLiteral("v3.1 Build 01012011"));
    form->show();
    EXPECT_EQ(form->LMDLabelFill1->text(), QStringLiteral("v3.1 Build 01012011"));
}

TEST_F(AboutWindow, FirstShowingStartsTheTextJustBelowTheBottomEdge) {
    EXPECT_FALSE(text().scrolling());
    form->show();
    EXPECT_TRUE(text().scrolling());
    EXPECT_EQ(text().stepIntervalMs(), 100);
    EXPECT_EQ(text().stepsPerPass(), 200);
    EXPECT_EQ(text().step(), 0);
    EXPECT_EQ(text().textTop(), text().height());
    EXPECT_GT(text().textHeight(), text().height()); // 17 lines do not fit at once
}

TEST_F(AboutWindow, PassMovesBottomToTopAndStartsAgainFromTheBottom) {
    form->show();
    int previous = text().textTop();
    for (int n = 1; n <= 200; ++n) {
        text().advance();
        ASSERT_EQ(text().step(), n);
        ASSERT_EQ(text().textTop(), expectedTop(n)) << "step " << n;
        ASSERT_LE(text().textTop(), previous);
        previous = text().textTop();
    }
    EXPECT_EQ(text().textTop(), -text().textHeight()); // just left above the top edge
    text().advance();
    EXPECT_EQ(text().step(), 0);
    EXPECT_EQ(text().textTop(), text().height());
}

TEST_F(AboutWindow, SecondShowingContinuesThePassThatGoesOnWhileHidden) {
    form->show();
    for (int n = 0; n < 37; ++n)
        text().advance();
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(text().scrolling());
    // The timer keeps stepping while the window is hidden.
    QTest::qWait(450);
    const int reached = text().step();
    EXPECT_GT(reached, 37);
    form->show();
    EXPECT_GE(text().step(), reached);
    EXPECT_TRUE(text().scrolling());
}

TEST_F(AboutWindow, ClickOnBackgroundOrTextClosesClickOnLabelsDoesNot) {
    struct Case {
        const char* target;
        bool closes;
    };
    for (const Case& c :
         {Case{"background", true}, Case{"text", true}, Case{"title", false}, Case{"version", false}}) {
        SCOPED_TRACE(c.target);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        const std::string target = c.target;
        if (target == "background")
            QTest::mouseClick(form.get(), Qt::LeftButton, {}, QPoint(4, form->LMDLabelFill1->y() + 4));
        else if (target == "text")
            QTest::mouseClick(form->LMDScrollText1, Qt::LeftButton, {}, QPoint(220, 40));
        else if (target == "title")
            QTest::mouseClick(form->sLabelFX1, Qt::LeftButton, {}, QPoint(100, 10));
        else
            QTest::mouseClick(form->LMDLabelFill1, Qt::LeftButton, {}, QPoint(150, 5));
        EXPECT_EQ(form->isVisible(), !c.closes);
        form->hide();
    }
}

} // namespace
} // namespace velmora
