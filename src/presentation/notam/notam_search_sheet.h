#pragma once

#include "core/utils/clock.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace qm {

class AdaptiveSheet;
class NotamSearchResultDelegate;
class NotamSearchResultModel;
class WeatherService;

// Searches the NOTAMs of the whole service by free text, narrowed by classification and by
// feature, and lists the hits, each collapsed (summary) or expanded (full text) by a click. The
// query waits 500 ms after the last keystroke and needs 2 characters; a filter chosen with such a
// query searches at once. Only the newest search sets the results: an older one that answers late
// is dropped. Talks to its own weather API client; no state holder.
class NotamSearchSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kDebounceMs = 500;
    static constexpr int kMinQueryLength = 2;

    using ServiceFactory = std::function<std::unique_ptr<WeatherService>()>;

    // The sheet owns the client; hostScroll is the bottom sheet's scroll area (null in a dialog).
    NotamSearchSheet(std::unique_ptr<WeatherService> service, Clock& clock, QWidget* parent = nullptr);
    ~NotamSearchSheet() override;

    // Opens the sheet: 0.85 of the height (0.5 to 0.95) as a bottom sheet, at most 600 by 700 as
    // a dialog. show() completes when it is closed.
    static AdaptiveSheet* open(QWidget* context, const ServiceFactory& makeService, Clock& clock);
    static QCoro::Task<> show(QWidget* context, ServiceFactory makeService, Clock& clock);
    using QWidget::show;

    const std::optional<QString>& selectedClassification() const { return m_classification; }
    const std::optional<QString>& selectedFeature() const { return m_feature; }
    bool isLoading() const { return m_loading; }
    NotamSearchResultModel& results() const { return *m_model; }

    // The classification and feature filters the pickers offer, in their order.
    static const QStringList& classificationCodes();
    static const QStringList& featureCodes();

    // The filters as the pickers set them (also what their rows call).
    void selectClassification(std::optional<QString> code);
    void selectFeature(std::optional<QString> code);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void onSearchChanged(const QString& text);
    void clearQuery();
    void clearFilters();
    void searchNowIfLongEnough();
    void performSearch(const QString& query);
    QCoro::Task<> runSearch(QString query, std::optional<QString> classification, std::optional<QString> feature, int serial);
    void showClassificationPicker();
    void showFeaturePicker();
    void refreshChips();
    void refreshResults();
    void cancelDebounce();

    std::unique_ptr<WeatherService> m_service;
    Clock* m_clock;
    std::optional<Clock::TimerId> m_debounce;
    std::optional<QString> m_error;
    bool m_loading = false;
    std::optional<QString> m_classification;
    std::optional<QString> m_feature;
    // Each search takes the next number; only the answer to the latest one is kept.
    int m_searchSerial = 0;

    QLineEdit* m_query = nullptr;
    QToolButton* m_clearQuery = nullptr;
    QPushButton* m_classChip = nullptr;
    QPushButton* m_featureChip = nullptr;
    QPushButton* m_clearFilters = nullptr;
    QStackedWidget* m_results = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_progress = nullptr;
    QListView* m_list = nullptr;
    NotamSearchResultModel* m_model = nullptr;
    NotamSearchResultDelegate* m_delegate = nullptr;
};

} // namespace qm
