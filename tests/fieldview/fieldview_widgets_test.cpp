// fieldview's widgets on Qt's offscreen platform: the status bar's texts at narrow and wide
// windows, the settings panel's tooltips, the About text and the sizes Save picture offers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <string>
#include <utility>
#include <vector>

#include "explorer/settings.h"
#include "fieldview/about_dialog.h"
#include "fieldview/about_text.h"
#include "fieldview/command_line.h"
#include "fieldview/picture_size.h"
#include "fieldview/scene_panel.h"
#include "fieldview/status_bar.h"
#include "testing/qt_wait.h"
#include "tools/fieldlines/options.h"

namespace {

struct StatusLines {
  const char* mode;
  const char* camera;
  const char* scene;
  const char* rebuild;
  const char* speed;
};

// Texts as long as the window writes them, and as it writes them most of the time.
constexpr StatusLines kLongest = {
    "orbit: drag to turn, F to fly",
    "pos -123.456, -123.456, -123.456 m  dir -0.868, -0.497, -0.000",
    "1234567 points, 12000 lines: 11000 to a charge, 500 zero field, 400 out of bound, 100 "
    "step limit",
    "rebuilt in 12345 ms on 128 threads", "speed 1234.56 m/s"};
constexpr StatusLines kUsual = {"flying: Esc frees the mouse",
                                "pos -1.200, 0.000, 0.000 m  dir 0.868, -0.497, 0.000",
                                "10115 points, 120 lines: 117 to a charge, 0 zero field, 3 out "
                                "of bound, 0 step limit",
                                "rebuilt in 2 ms on 15 threads", "speed 0.60 m/s"};

struct StatusCase {
  int width;
  const StatusLines* lines;
  bool rebuilding;  // the progress bar shown
};

// The text a label draws: an elided label's as cut to its width, a plain one's whole.
QString Drawn(const QLabel* label) {
  const auto* elided = dynamic_cast<const ElidedLabel*>(label);
  return elided != nullptr ? elided->ShownText() : label->text();
}

QRect InBar(const QWidget* widget, const QStatusBar* bar) {
  return {widget->mapTo(bar, QPoint(0, 0)), widget->size()};
}

TEST(FieldviewStatusBar, TextsNeitherOverlapNorLeaveTheBarNorAreClipped) {
  std::vector<StatusCase> cases;
  for (int width : {640, 700, 850, 1000, 1280})
    for (const StatusLines* lines : {&kLongest, &kUsual})
      for (bool rebuilding : {false, true}) cases.push_back({width, lines, rebuilding});
  for (const StatusCase& c : cases) {
    const std::string name = std::to_string(c.width) + " px, " +
                             (c.lines == &kLongest ? "longest" : "usual") + " texts" +
                             (c.rebuilding ? ", rebuilding" : "");
    QMainWindow window;
    window.setCentralWidget(new QWidget(&window));
    QStatusBar* bar = window.statusBar();
    const StatusWidgets status = AddStatusWidgets(*bar, 1000);
    status.mode->setText(QString::fromUtf8(c.lines->mode));
    status.camera->setText(QString::fromUtf8(c.lines->camera));
    status.scene->setText(QString::fromUtf8(c.lines->scene));
    status.rebuild->setText(QString::fromUtf8(c.lines->rebuild));
    status.speed->setText(QString::fromUtf8(c.lines->speed));
    status.progress->setValue(500);
    status.progress->setVisible(c.rebuilding);
    window.resize(c.width, 600);
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return window.isVisible() && bar->width() == c.width; }))
        << name << ": the window is " << window.width() << " px wide";
    QCoreApplication::processEvents();

    std::vector<std::pair<std::string, QRect>> shown;
    for (QLabel* label : {status.mode, status.camera, status.scene, status.rebuild, status.speed}) {
      if (!label->isVisible() || label->width() <= 0) continue;
      // What is drawn fits the label (no text cut off in the middle of a letter), and is more
      // than an ellipsis.
      const QString drawn = Drawn(label);
      EXPECT_LE(label->fontMetrics().horizontalAdvance(drawn), label->contentsRect().width())
          << name << ": " << label->objectName().toStdString() << " is clipped";
      EXPECT_GT(drawn.size(), 3) << name << ": " << label->objectName().toStdString();
      shown.emplace_back(label->objectName().toStdString(), InBar(label, bar));
    }
    if (status.progress->isVisible()) shown.emplace_back("progress", InBar(status.progress, bar));
    EXPECT_GE(shown.size(), 4u) << name;
    for (size_t a = 0; a < shown.size(); ++a) {
      EXPECT_TRUE(bar->rect().contains(shown[a].second))
          << name << ": " << shown[a].first << " leaves the bar";
      for (size_t b = a + 1; b < shown.size(); ++b)
        EXPECT_FALSE(shown[a].second.intersects(shown[b].second))
            << name << ": " << shown[a].first << " runs over " << shown[b].first;
    }
    // With the usual texts the mode and the speed stay whole from 700 px, the camera from
    // 850 px.
    if (c.lines == &kUsual && c.width >= 700) {
      EXPECT_EQ(Drawn(status.mode), status.mode->text()) << name;
      EXPECT_EQ(Drawn(status.speed), status.speed->text()) << name;
    }
    if (c.lines == &kUsual && c.width >= 850) {
      EXPECT_EQ(Drawn(status.camera), status.camera->text()) << name;
    }
  }
}

// Each setting's controls (its label and slider and spin box, or its menu, or its box to
// tick) carry the explorer's words for what it does to the picture, wrapped as a paragraph.
TEST(FieldviewSettingTexts, EachControlOfThePanelSaysWhatItsSettingDoes) {
  const ScenePanel panel(nullptr);
  const QList<QWidget*> widgets = panel.findChildren<QWidget*>();
  for (const SettingInfo& info : SettingInfos()) {
    const QString tip =
        QStringLiteral("<p>") +
        QString::fromUtf8(info.tip.data(), qsizetype(info.tip.size())).toHtmlEscaped() + "</p>";
    qsizetype controls = 0;
    for (const QWidget* widget : widgets) controls += widget->toolTip() == tip;
    const std::string key(info.key);
    EXPECT_GE(controls, info.kind == SettingKind::Toggle ? 1 : 2) << key << ": " << controls;
    EXPECT_FALSE(info.tip.empty()) << key;
  }
}

TEST(FieldviewAbout, SaysTheVersionWhatTheProgramDoesAndTheLicence) {
  const QString text = AboutText();
  EXPECT_TRUE(text.contains(QStringLiteral("fieldview ") + QString::fromUtf8(kProjectVersion)))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8(kFieldviewDescription).toHtmlEscaped()));
  EXPECT_TRUE(text.contains(QString::fromUtf8(kFieldviewLicence).toHtmlEscaped()));
  // The same line as --help's.
  const FieldviewLine help = ParseFieldviewLine({"--help"});
  EXPECT_NE(help.text.find(kFieldviewDescription), std::string::npos) << help.text;
}

struct SizeCase {
  int32_t w, h;
};

TEST(FieldviewPictureSize, SavePictureOffersWhatFieldlinesRenderAccepts) {
  const SizeCase cases[] = {
      {1, 1},
      {1280, 720},
      {0, 720},
      {1280, 0},
      {-1, 5},
      {kMaxSavedPictureSide, 1},
      {kMaxSavedPictureSide + 1, 1},
      {1, kMaxSavedPictureSide},
      {23170, 23170},  // 2147395600 bytes
      {23171, 23171},  // 2147580964 bytes
      {32768, 16383},
      {32768, 16384},
  };
  for (const SizeCase& c : cases) {
    const std::string text = std::to_string(c.w) + "x" + std::to_string(c.h);
    EXPECT_EQ(SavedPictureSizeFits(c.w, c.h), ParseSize(text).has_value()) << text;
  }
}

}  // namespace
