#pragma once

#include "domain/filing/fss_briefing.h"
#include "domain/filing/icao_flight_plan.h"
#include "presentation/filing/filing_services.h"

#include <QFrame>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace qm {

class FssBriefingCubit;

// The pieces both flight-service briefing views share: the digest header, group headers, section
// tiles with their capped item lists, item cards, pills, the review chip, the error view and the
// retrieval texts.
class FssBriefingParts {
public:
    static constexpr QRgb red = 0xFFF87171;
    static constexpr QRgb green = 0xFF4ADE80;
    static constexpr QRgb amber = 0xFFFBBF24;
    static constexpr QRgb cyan = 0xFF22D3EE;
    static constexpr QRgb grey = 0xFF94A3B8;
    static constexpr int kCap = 25;

    // "3/7 09:05Z" of the time in UTC.
    static QString stamp(const QDateTime& time);
    // "Retrieved 3/7 09:05Z".
    static QString retrievedLabel(const QDateTime& time);

    static QWidget* titleRow(const QString& title);
    static QLabel* serviceBadge();
    static QWidget* digestHeader(const FssBriefingDigest& digest);
    static QWidget* groupHeader(FssGroup group, QWidget* trailing = nullptr);
    static QLabel* countPill(int count, QRgb color);
    static QLabel* nonePill();
    static QLabel* reviewChip();
    static QWidget* itemCard(const FssItem& item);
    // The capped list of a section: 25 cards and "Show all N" when there are more.
    static QWidget* cappedItems(const FssSection& section);
    static QWidget* sectionTile(const FssSection& section);
    // The spinner with "Requesting briefing from Flight Service…".
    static QWidget* loadingView();
    // The failure in plain words with "Retry", which asks the holder again for the same plan.
    static QWidget* errorView(const QString& message, FssBriefingCubit* cubit, const IcaoFlightPlan& plan);
    static QLabel* savedBanner(const QString& text, int maxLines);
    static QString groupIcon(FssGroup group);
};

} // namespace qm
