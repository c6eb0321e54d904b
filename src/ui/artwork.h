#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QString>

class QLabel;
class QToolButton;
class QWidget;

namespace velmora::ui {

// The main window's pictures, drawn rather than shipped: they stay sharp and
// need no files.

// The program's accent colours.
extern const QColor kAccent;
extern const QColor kAccentDark;

// A rounded plate in the accent colours with a bold white text on it.
QPixmap logoPicture(int w, int h, const QString& text, int pointSize);

enum class Glyph { Home, Lock, Stop, Warning };
// A 20 by 20 pixel picture of a glyph.
QIcon glyphIcon(Glyph glyph);

// A flat tool button with a glyph and a tip; it takes no keyboard focus.
QToolButton* toolButton(QWidget* parent, Glyph glyph, const QRect& geometry, const char* hint);
// A bold red label.
QLabel* redBoldLabel(QWidget* parent, const char* text, const QRect& geometry);

} // namespace velmora::ui
