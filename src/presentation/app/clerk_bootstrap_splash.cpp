#include "presentation/app/clerk_bootstrap_splash.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"

#include <QVBoxLayout>

namespace qm {

ClerkBootstrapSplash::ClerkBootstrapSplash(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("clerk_bootstrap_splash"));
    auto* column = new QVBoxLayout(this);
    auto* indicator = new CircularProgressIndicator(QColor::fromRgba(AppTheme::accent));
    indicator->setFixedSize(36, 36);
    column->addWidget(indicator, 0, Qt::AlignCenter);
}

} // namespace qm
