#include "presentation/filing/fss_pdf_screen.h"

#include "presentation/filing/fss_briefing_parts.h"
#include "presentation/filing/fss_page_overlay.h"
#include "presentation/plates/embedded_pdf_viewer.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qm {

QString FssPdfScreen::savedText(const QDateTime& savedAt)
{
    return QStringLiteral("SAVED BRIEFING — retrieved ") + FssBriefingParts::stamp(savedAt) +
           QStringLiteral(". Could not refresh from Flight Service.");
}

FssPdfScreen::FssPdfScreen(QString filePath, std::optional<QDateTime> savedAt, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("key_fss_pdf_screen"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    if (savedAt) {
        QLabel* strip = FssBriefingParts::savedBanner(savedText(*savedAt), 3);
        strip->setObjectName(QStringLiteral("key_fss_pdf_saved_strip"));
        strip->setStyleSheet(strip->styleSheet() + QStringLiteral(" border-radius: 0px;"));
        v->addWidget(strip);
    }
    v->addWidget(new EmbeddedPdfViewer(std::move(filePath)), 1);
}

FssPageOverlay* FssPdfScreen::open(QWidget* context, const QString& departure, const QString& destination, const QString& filePath,
                                   std::optional<QDateTime> savedAt)
{
    QWidget* title = FssBriefingParts::titleRow(QStringLiteral("Graphics Briefing ") + departure + QStringLiteral(" → ") + destination);
    return FssPageOverlay::open(context, title, new FssPdfScreen(filePath, savedAt));
}

} // namespace qm
