#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class QLabel;
class QToolButton;
class QWidget;

namespace qm {

// The colours and small controls that the floating route panel, its route row, its action row and
// their sheets share, so they read as one piece.
class RoutePanelKit {
public:
    static constexpr QRgb green = 0xFF4ADE80;
    static constexpr QRgb red = 0xFFF87171;
    static constexpr QRgb cyan = 0xFF22D3EE;
    static constexpr QRgb magenta = 0xFFE879F9;
    static constexpr QRgb blue = 0xFF60A5FA;
    static constexpr QRgb amber = 0xFFFBBF24;
    static constexpr QRgb accent = 0xFFD946EF;
    static constexpr QRgb enabledLabel = 0xFFCBD5E1;
    static constexpr QRgb disabledLabel = 0xFF475569;
    static constexpr QRgb panelBackground = 0xF20F172A;
    static constexpr QRgb dividerColour = 0xFF1E293B;

    // A 28 x 28 icon button with an 18 px symbol and a tooltip; without an action it is disabled
    // and dim, highlighted it is blue on a blue tint.
    static QToolButton* iconButton(const QString& icon, const QString& tooltip, bool highlighted, const QString& objectName,
                                   QWidget* parent = nullptr);
    static void setIconButtonEnabled(QToolButton* button, bool enabled, bool highlighted);
    // Semi-bold monospace of the given pixel size.
    static QFont mono(int pixelSize, int weight = QFont::DemiBold);
    static QLabel* label(const QString& text, QRgb color, int pixelSize, int weight = QFont::Normal, QWidget* parent = nullptr);
    // A thin horizontal rule.
    static QWidget* divider(QWidget* parent = nullptr);
    // The grey handle at the top of a sheet (40 x 4).
    static QWidget* dragHandle(QWidget* parent = nullptr);
};

// A full-width row of a route sheet: the symbol in a 40 x 40 rounded square tinted with the colour,
// the title (white, semi-bold) over the subtitle (grey), and a chevron; the whole row is a button.
class RouteOptionTile : public QAbstractButton {
    Q_OBJECT
public:
    RouteOptionTile(QString icon, QString title, QString subtitle, QColor color, QWidget* parent = nullptr);
    const QString& title() const { return m_title; }
    const QString& subtitle() const { return m_subtitle; }
    QSize sizeHint() const override { return {320, 56}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_icon;
    QString m_title;
    QString m_subtitle;
    QColor m_color;
    bool m_hover = false;
};

} // namespace qm
