/*
 * Tests the About window through its named children: its size, title and credit lines, the version
 * taken from a callback at each showing, the scrolling of the credits, and which clicks and keys
 * close it. The fixture builds the window with a lambda that returns programVersion, so a test can
 * change that member between showings. expectedTop gives where the top of the text must be at a
 * given step, and is checked against the widget at every one of the 200 steps of a pass.
 */
#include "about/about_window.h"
#include "find_child.h"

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

using testing::child;

class AboutWindowTest : public ::testing::Test {
protected:
    QString programVersion = QStringLiteral("v3.0 Build 21042010");
    std::unique_ptr<AboutWindow> aboutWindow =
        std::make_unique<AboutWindow>([this] { return programVersion; });

    ui::ScrollText& text() { return *child<ui::ScrollText>(*aboutWindow, "creditsText"); }
    // Where the top of the text block must be at step n of a pass.
    int expectedTop(int n) {
        // With h=100 and t=300, step 0 gives 400-300=100 (just below the bottom), step 100 gives
        // 200-300=-100, and step 200 gives -300, the text just gone above the top.
        const double h = text().height();
        const double t = text().textHeight();
        return static_cast<int>(std::lround((h + t) * (1.0 - n / 200.0))) - static_cast<int>(t);
    }
};

TEST_F(AboutWindowTest, IsABorderlessBlackWindowWithTitleAndCredits) {
    EXPECT_EQ(aboutWindow->windowTitle(), QStringLiteral("About"));
    EXPECT_TRUE(aboutWindow->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(aboutWindow->size(), QSize(443, 206));
    EXPECT_EQ(aboutWindow->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(child<ui::EffectLabel>(*aboutWindow, "titleLabel")->text(),
              QStringLiteral("DreamBox\nVelmora Player PluS Ultra Light Edition"));
    EXPECT_EQ(child<ui::EffectLabel>(*aboutWindow, "titleLabel")->font().pixelSize(), 19);
    EXPECT_TRUE(child<ui::EffectLabel>(*aboutWindow, "titleLabel")->font().bold() &&
                child<ui::EffectLabel>(*aboutWindow, "titleLabel")->font().italic());
    // The scrolling area fills the lower part, under the title and the version.
    EXPECT_EQ(text().geometry().bottom(), aboutWindow->height() - 1);
    EXPECT_GE(text().geometry().top(), child<QLabel>(*aboutWindow, "versionLabel")->geometry().bottom());
    EXPECT_GT(text().height(), 0);

    const QStringList credits = text().lines();
    ASSERT_EQ(credits.size(), 17);
    EXPECT_EQ(credits[0], QStringLiteral("Special Thanks to :"));
    EXPECT_EQ(credits[10], QStringLiteral("Contact & Feedback :"));
    EXPECT_EQ(credits[16], QStringLiteral("Enjoy The Show !!"));
    // Indexes count from zero; the failure message shows the line number counted from one.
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

TEST_F(AboutWindowTest, ShowsTheVersionHeldByTheMainWindowAtEachShowing) {
    aboutWindow->show();
    EXPECT_EQ(child<QLabel>(*aboutWindow, "versionLabel")->text(), QStringLiteral("v3.0 Build 21042010"));
    aboutWindow->close();
    programVersion = QStringLiteral("v3.1 Build 01012011");
    aboutWindow->show();
    EXPECT_EQ(child<QLabel>(*aboutWindow, "versionLabel")->text(), QStringLiteral("v3.1 Build 01012011"));
}

TEST_F(AboutWindowTest, FirstShowingStartsTheTextJustBelowTheBottomEdge) {
    EXPECT_FALSE(text().scrolling());
    aboutWindow->show();
    EXPECT_TRUE(text().scrolling());
    EXPECT_EQ(text().stepIntervalMs(), 100);
    EXPECT_EQ(text().stepsPerPass(), 200);
    EXPECT_EQ(text().step(), 0);
    EXPECT_EQ(text().textTop(), text().height());
    // The text is taller than the area, so a pass must scroll it out at the top before starting
    // again.
    EXPECT_GT(text().textHeight(), text().height()); // 17 lines do not fit at once
}

TEST_F(AboutWindowTest, PassMovesBottomToTopAndStartsAgainFromTheBottom) {
    aboutWindow->show();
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

TEST_F(AboutWindowTest, SecondShowingContinuesThePassThatGoesOnWhileHidden) {
    aboutWindow->show();
    // After 37 manual steps the window's own timer keeps going; at 100 ms per step, 450 ms of
    // waiting should add several steps.
    for (int n = 0; n < 37; ++n)
        text().advance();
    aboutWindow->close();
    EXPECT_FALSE(aboutWindow->isVisible());
    EXPECT_TRUE(text().scrolling());
    // The timer keeps stepping while the window is hidden.
    QTest::qWait(450);
    const int reached = text().step();
    EXPECT_GT(reached, 37);
    aboutWindow->show();
    // GE rather than EQ, since the timer may step again between the reading and the showing.
    EXPECT_GE(text().step(), reached);
    EXPECT_TRUE(text().scrolling());
}

TEST_F(AboutWindowTest, ClickOnBackgroundOrTextClosesClickOnLabelsDoesNot) {
    struct Case {
        const char* target;
        bool closes;
    };
    for (const Case& c :
         {Case{"background", true}, Case{"text", true}, Case{"title", false}, Case{"version", false}}) {
        SCOPED_TRACE(c.target);
        aboutWindow->show();
        // Waiting until the window is exposed lets the click reach a window that is really on
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(aboutWindow.get()));
        const std::string target = c.target;
        if (target == "background")
            QTest::mouseClick(aboutWindow.get(), Qt::LeftButton, {},
                              QPoint(4, child<QLabel>(*aboutWindow, "versionLabel")->y() + 4));
        else if (target == "text")
            QTest::mouseClick(child<ui::ScrollText>(*aboutWindow, "creditsText"), Qt::LeftButton, {},
                              QPoint(220, 40));
        else if (target == "title")
            QTest::mouseClick(child<ui::EffectLabel>(*aboutWindow, "titleLabel"), Qt::LeftButton, {},
                              QPoint(100, 10));
        else
            QTest::mouseClick(child<QLabel>(*aboutWindow, "versionLabel"), Qt::LeftButton, {},
                              QPoint(150, 5));
        EXPECT_EQ(aboutWindow->isVisible(), !c.closes);
        // Hidden again so each case starts from a fresh showing.
        aboutWindow->hide();
    }
}

TEST_F(AboutWindowTest, EscapeAndEnterDoNotCloseIt) {
    aboutWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(aboutWindow.get()));
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(aboutWindow.get(), key);
        EXPECT_TRUE(aboutWindow->isVisible()) << key;
    }
    // The click on the text after the keys shows that the window still closes the usual way.
    QTest::mouseClick(child<ui::ScrollText>(*aboutWindow, "creditsText"), Qt::LeftButton, {},
                      QPoint(220, 40));
    EXPECT_FALSE(aboutWindow->isVisible());
}

} // namespace
} // namespace velmora
