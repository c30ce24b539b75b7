#pragma once

#include <QProxyStyle>

namespace qm {

// The application's widget style: Fusion, with what a style sheet cannot say. An empty text field
// writes its hint in italics, so an example such as "N12345" is never read as a value the pilot
// entered; the first character typed turns the face upright again. Tab bars draw no platform base
// line (the style sheet underlines the selected tab).
class AppStyle : public QProxyStyle {
    Q_OBJECT

public:
    AppStyle();

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    // Italic while the field shows its hint (empty, with a hint), upright otherwise.
    static void showHintFace(QWidget* field);
};

} // namespace qm
