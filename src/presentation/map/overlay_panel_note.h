#pragma once

#include <QColor>
#include <QWidget>

namespace qm {

// A one-line note of the layers panel: icon and text in one colour. Amber marks a limit of the
// layer, grey a plain remark.
class OverlayPanelNote : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kAmber = 0xFFFBBF24;
    static constexpr QRgb kGrey = 0xFF64748B;

    OverlayPanelNote(const QString& key, const QString& text, const QString& icon, QRgb color, QWidget* parent = nullptr);
    QString text() const { return m_text; }

private:
    QString m_text;
};

} // namespace qm
