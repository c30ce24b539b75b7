/*
 * Builds the NOTAM search form and runs its searches. Typing arms a timer on the clock, while a
 * filter change searches at once; both go through performSearch, which numbers the request and
 * starts the coroutine runSearch. The answer ends up in the model or in the error text, and
 * refreshResults then picks the page to show from the loading flag, the error, the query length
 * and the row count. Code that changes one of these has to call refreshResults afterwards, and
 * code that changes a filter has to call refreshChips.
 */
#include "presentation/notam/notam_search_sheet.h"

#include "core/log/app_logger.h"
#include "data/weather/weather_service.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/notam/notam_feature_style.h"
#include "presentation/notam/notam_search_result_delegate.h"
#include "presentation/notam/notam_search_result_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace qm {
namespace {

const QString kNotamSearchLog = QStringLiteral("NotamSearchSheet");

// Replaces the whole style sheet, so a chip can be switched between the two looks as often as
// needed. The state is also kept as a dynamic property, which can be read back without parsing the
// style.
void styleNotamChip(QPushButton* chip, bool selected)
{
    chip->setStyleSheet(selected ? QStringLiteral("QPushButton { color: #FBBF24; background: rgba(251,191,36,0.2);"
                                                  " border: 1px solid rgba(251,191,36,0.5); border-radius: 14px; padding: 4px 14px;"
                                                  " font-size: 12px; font-weight: 600; }")
                                 : QStringLiteral("QPushButton { color: #CBD5E1; background: #0F172A; border: 1px solid #475569;"
                                                  " border-radius: 14px; padding: 4px 14px; font-size: 12px; }"
                                                  "QPushButton:hover { background: #1E293B; }"));
    chip->setProperty("selected", selected);
}

QPushButton* notamChip(const QString& objectName)
{
    auto* chip = new QPushButton;
    chip->setObjectName(objectName);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setMinimumHeight(28);
    styleNotamChip(chip, false);
    return chip;
}

// One row of a picker: optional icon, title, check mark on the current choice.
QPushButton* notamPickerRow(const QString& objectName, const QString& title, bool current, const QString& icon = {},
                            const QColor& iconColor = QColor::fromRgba(0xFF94A3B8))
{
    auto* row = new QPushButton;
    row->setObjectName(objectName);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(44);
    row->setProperty("current", current);
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-bottom: 1px solid #1E293B;"
                                      " background: transparent; padding: 0 12px; }"
                                      "QPushButton:hover { background: #1E293B; }"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(12);
    if (!icon.isEmpty()) {
        auto* glyph = new QLabel(MaterialIcons::glyph(icon));
        glyph->setFont(MaterialIcons::font(20));
        glyph->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(iconColor.name()));
        // Lets presses and hover pass through the label to the button beneath, so the whole row
        // acts as one click target.
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(glyph);
    }
    auto* text = new QLabel(title);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; background: transparent;").arg(current ? QStringLiteral("#FBBF24") : QStringLiteral("#FFFFFF")));
    // The stretch gives the title all spare width, which pushes the check mark to the right edge.
    layout->addWidget(text, 1);
    if (current) {
        auto* check = new QLabel(MaterialIcons::glyph(QStringLiteral("check")));
        check->setFont(MaterialIcons::font(20));
        check->setStyleSheet(QStringLiteral("color: #FBBF24; background: transparent;"));
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(check);
    }
    return row;
}

} // namespace

const QStringList& NotamSearchSheet::classificationCodes()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. A code serves unchanged as row title, chip text and search filter.
    static const QStringList codes{QStringLiteral("DOMESTIC"), QStringLiteral("FDC"), QStringLiteral("MILITARY"), QStringLiteral("INTERNATIONAL")};
    return codes;
}

const QStringList& NotamSearchSheet::featureCodes()
{
    // Each code goes to the search as it stands; the picker also feeds it to
    // notamFeatureFromString to find a label, icon and color, so a new entry has to be known there
    // too.
    static const QStringList codes{QStringLiteral("RWY"), QStringLiteral("TWY"), QStringLiteral("AD"),  QStringLiteral("OBST"),
                                   QStringLiteral("NAV"), QStringLiteral("COM"), QStringLiteral("SVC"), QStringLiteral("AIRSPACE")};
    return codes;
}

// The clock is kept by address and used again in the destructor, so it must outlive the sheet. The
// service is owned and lives as long as the sheet does.
NotamSearchSheet::NotamSearchSheet(std::unique_ptr<WeatherService> service, Clock& clock, QWidget* parent)
    : QWidget(parent), m_service(std::move(service)), m_clock(&clock)
{
    setObjectName(QStringLiteral("notam_search_sheet"));
    // A QWidget subclass paints a style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#notam_search_sheet { background: #0F172A; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 0);
    column->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    auto* titleIcon = new QLabel(MaterialIcons::glyph(QStringLiteral("search")));
    titleIcon->setFont(MaterialIcons::font(22));
    titleIcon->setStyleSheet(QStringLiteral("color: #FBBF24;"));
    titleRow->addWidget(titleIcon);
    auto* title = new QLabel(QStringLiteral("NOTAM Search"));
    title->setObjectName(QStringLiteral("notam_search_title"));
    title->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 18px; font-weight: bold;"));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    auto* field = new QWidget;
    field->setObjectName(QStringLiteral("notam_search_field_box"));
    field->setAttribute(Qt::WA_StyledBackground);
    field->setStyleSheet(QStringLiteral("#notam_search_field_box { background: #1E293B; border: 1px solid #334155; border-radius: 12px; }"));
    // A fixed height, so the field keeps its size when the clear button comes and goes.
    field->setFixedHeight(44);
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(12, 0, 4, 0);
    auto* searchIcon = new QLabel(MaterialIcons::glyph(QStringLiteral("search")));
    searchIcon->setFont(MaterialIcons::font(18));
    searchIcon->setStyleSheet(QStringLiteral("color: #94A3B8;"));
    fieldRow->addWidget(searchIcon);
    m_query = new QLineEdit;
    m_query->setObjectName(QStringLiteral("notam_search_field"));
    m_query->setPlaceholderText(QStringLiteral("Search NOTAMs (e.g. RUNWAY CLOSED, VOR, IAP)"));
    m_query->setFrame(false);
    m_query->setMinimumHeight(36);
    m_query->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #F1F5F9; font-size: 14px; border: none; }"));
    fieldRow->addWidget(m_query, 1);
    m_clearQuery = new QToolButton;
    m_clearQuery->setObjectName(QStringLiteral("notam_search_clear_query"));
    m_clearQuery->setIcon(MaterialIcons::icon(QStringLiteral("close")));
    m_clearQuery->setToolTip(QStringLiteral("Clear search"));
    m_clearQuery->setAutoRaise(true);
    // The field starts empty; onSearchChanged shows the button once there is text to clear.
    m_clearQuery->hide();
    fieldRow->addWidget(m_clearQuery);
    column->addWidget(field);
    // textChanged also fires when the text is set from code, so clearQuery passes through
    // onSearchChanged just as typing does.
    connect(m_query, &QLineEdit::textChanged, this, &NotamSearchSheet::onSearchChanged);
    connect(m_clearQuery, &QToolButton::clicked, this, &NotamSearchSheet::clearQuery);

    auto* chipsHost = new QScrollArea;
    chipsHost->setObjectName(QStringLiteral("notam_search_chips"));
    chipsHost->setFrameShape(QFrame::NoFrame);
    // The chip row fills the viewport when there is room and scrolls sideways when the chips need
    // more.
    chipsHost->setWidgetResizable(true);
    chipsHost->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsHost->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipsHost->setFixedHeight(40);
    chipsHost->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    m_classChip = notamChip(QStringLiteral("notam_search_class_chip"));
    m_featureChip = notamChip(QStringLiteral("notam_search_feature_chip"));
    m_clearFilters = notamChip(QStringLiteral("notam_search_clear_filters"));
    m_clearFilters->setText(QStringLiteral("Clear"));
    chipRow->addWidget(m_classChip);
    chipRow->addWidget(m_featureChip);
    chipRow->addWidget(m_clearFilters);
    chipRow->addStretch();
    chipsHost->setWidget(chips);
    column->addWidget(chipsHost);
    connect(m_classChip, &QPushButton::clicked, this, &NotamSearchSheet::showClassificationPicker);
    connect(m_featureChip, &QPushButton::clicked, this, &NotamSearchSheet::showFeaturePicker);
    connect(m_clearFilters, &QPushButton::clicked, this, &NotamSearchSheet::clearFilters);

    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #1E293B; border: none;"));
    column->addWidget(divider);

    m_results = new QStackedWidget;
    m_results->setObjectName(QStringLiteral("notam_search_results_area"));
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("notam_search_message"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_progress = new QWidget;
    m_progress->setObjectName(QStringLiteral("notam_search_progress"));
    auto* progressLayout = new QVBoxLayout(m_progress);
    auto* spinner = new CircularProgressIndicator(QColor::fromRgba(0xFFFBBF24), m_progress);
    spinner->setFixedSize(36, 36);
    progressLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_model = new NotamSearchResultModel(this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("notam_search_results"));
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate, so the list is made its parent; the model is
    // likewise a child of the sheet.
    m_delegate = new NotamSearchResultDelegate(*m_model, m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // An expanded row can be taller than the viewport, and scrolling by whole items would jump
    // past part of its text.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lays the rows out again when the view is resized, since the height of wrapped text depends
    // on the width.
    m_list->setResizeMode(QListView::Adjust);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->viewport()->setAutoFillBackground(false);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The flag flips first, because rowChanged makes the view lay the row out again and that
        // layout must see the new form.
        m_model->toggleExpanded(index.row());
        m_delegate->rowChanged(index);
    });
    m_results->addWidget(m_message);
    m_results->addWidget(m_progress);
    m_results->addWidget(m_list);
    column->addWidget(m_results, 1);

    // These two read the chips, the query field, the model and the stacked pages, so they run
    // after all of them exist.
    refreshChips();
    refreshResults();
}

NotamSearchSheet::~NotamSearchSheet()
{
    // The clock is not owned by the sheet and would otherwise keep the pending timer after the
    // sheet is gone.
    cancelDebounce();
}

void NotamSearchSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_query->setFocus(Qt::OtherFocusReason);
}

void NotamSearchSheet::cancelDebounce()
{
    // m_debounce holds an id only while a timer is pending: the callback empties it on firing, and
    // this empties it on cancelling. Calling this with no timer pending does nothing.
    if (m_debounce) {
        m_clock->cancel(*m_debounce);
        m_debounce.reset();
    }
}

void NotamSearchSheet::onSearchChanged(const QString& text)
{
    m_clearQuery->setVisible(!text.isEmpty());
    // Done before the length test, so shortening the query also stops the pending search. Typing
    // V, O, R quickly arms a timer at "VO", cancels it at "VOR" and arms another, so only "VOR" is
    // searched.
    cancelDebounce();
    if (text.size() >= kMinQueryLength) {
        QPointer<NotamSearchSheet> self(this);
        // The text is copied into the callback and the sheet is held through a QPointer, because
        // both are used after this method has returned. The id is emptied before searching, so
        // that a timer that has already fired is not cancelled later.
        m_debounce = m_clock->schedule(kDebounceMs, [self, text] {
            if (self) {
                self->m_debounce.reset();
                self->performSearch(text);
            }
        });
        // The page stays as it was until the timer fires, and a search already under way may still
        // deliver its answer meanwhile.
        return;
    }
    // Too short to search: nothing is shown, and a search under way no longer counts.
    ++m_searchSerial;
    // The superseded search returns without touching this flag, so it has to be lowered here or
    // the spinner would stay.
    m_loading = false;
    m_model->setResults({});
    m_error.reset();
    refreshResults();
}

void NotamSearchSheet::clearQuery()
{
    // Clearing a field that holds text runs onSearchChanged inside this call, which cancels the
    // timer, advances the serial and hides the button. The calls below then find the results and
    // the error already empty.
    m_query->clear();
    m_model->setResults({});
    m_error.reset();
    refreshResults();
}

void NotamSearchSheet::clearFilters()
{
    // Both filters are emptied before the one search, so a single request goes out rather than one
    // per filter.
    m_classification.reset();
    m_feature.reset();
    refreshChips();
    searchNowIfLongEnough();
}

// An empty code means no filter. With a query that is too short the choice is only stored, and the
// next search picks it up from m_classification.
void NotamSearchSheet::selectClassification(std::optional<QString> code)
{
    m_classification = std::move(code);
    refreshChips();
    searchNowIfLongEnough();
}

// Works as selectClassification does; the two filters are independent and are sent together.
void NotamSearchSheet::selectFeature(std::optional<QString> code)
{
    m_feature = std::move(code);
    refreshChips();
    searchNowIfLongEnough();
}

void NotamSearchSheet::searchNowIfLongEnough()
{
    if (m_query->text().size() >= kMinQueryLength) {
        // The search below already uses the current text, so a timer still pending would only send
        // the same query a second time.
        cancelDebounce();
        performSearch(m_query->text());
    }
}

void NotamSearchSheet::performSearch(const QString& query)
{
    if (query.size() < kMinQueryLength) {
        return;
    }
    // The flag is raised and the page refreshed before the coroutine starts. A QCoro task runs at
    // once up to its first wait and could even finish inside the call, so its own refresh has to
    // come last.
    m_loading = true;
    m_error.reset();
    refreshResults();
    // The filters are copied as they are now, and the serial is advanced, which makes earlier
    // searches stale. Dropping the task object does not stop the coroutine; it runs on to its end
    // by itself.
    QCoro::Task<> searching = runSearch(query, m_classification, m_feature, ++m_searchSerial);
    Q_UNUSED(searching);
}

// The parameters are taken by value so that they live in the coroutine frame; references to the
// caller's strings could dangle after the first wait.
QCoro::Task<> NotamSearchSheet::runSearch(QString query, std::optional<QString> classification, std::optional<QString> feature, int serial)
{
    QPointer<NotamSearchSheet> self(this);
    std::vector<Notam> found;
    std::optional<QString> error;
    try {
        auto fetching = m_service->searchNotams(query, classification, feature);
        found = co_await std::move(fetching);
    } catch (const std::exception& e) {
        // The message goes into a local first, because the sheet may have been destroyed during
        // the wait and its members may not be touched until self is checked.
        error = QString::fromUtf8(e.what());
    }
    // Has to come before the serial test, which reads a member.
    if (!self) {
        co_return;
    }
    // If search 3 is still waiting when search 4 starts, m_searchSerial is 4 and the answer to 3
    // is dropped here. The loading flag is left alone, as it then belongs to search 4 or was
    // already lowered by onSearchChanged.
    if (serial != m_searchSerial) {
        AppLogger::debug(kNotamSearchLog, QStringLiteral("dropped an earlier search's answer"));
        co_return;
    }
    m_loading = false;
    if (error) {
        // The previous hits stay behind the message.
        m_error = error;
    } else {
        // An empty answer is stored as well, and refreshResults turns it into the message that
        // nothing was found.
        m_model->setResults(std::move(found));
    }
    refreshResults();
}

void NotamSearchSheet::refreshChips()
{
    // A chip shows the chosen code, or its generic caption when the filter is empty.
    m_classChip->setText(m_classification.value_or(QStringLiteral("Class")));
    styleNotamChip(m_classChip, m_classification.has_value());
    m_featureChip->setText(m_feature.value_or(QStringLiteral("Feature")));
    styleNotamChip(m_featureChip, m_feature.has_value());
    m_clearFilters->setVisible(m_classification || m_feature);
}

void NotamSearchSheet::refreshResults()
{
    const auto message = [this](const QString& text, const QString& color) {
        m_message->setText(text);
        m_message->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; padding: 24px;").arg(color));
        m_results->setCurrentWidget(m_message);
    };
    // The order of the tests decides what wins. Loading covers an old error or old hits, and an
    // error covers hits still in the model. The length test precedes the row count, so a new sheet
    // with 0 characters and 0 rows shows the typing hint, while "VO" with 0 rows reports that
    // nothing was found.
    if (m_loading) {
        m_results->setCurrentWidget(m_progress);
    } else if (m_error) {
        message(*m_error, QStringLiteral("#F87171"));
    } else if (m_query->text().size() < kMinQueryLength) {
        message(QStringLiteral("Enter at least 2 characters to search"), QStringLiteral("#94A3B8"));
    } else if (m_model->rowCount() == 0) {
        message(QStringLiteral("No NOTAMs found"), QStringLiteral("#94A3B8"));
    } else {
        m_results->setCurrentWidget(m_list);
    }
}

void NotamSearchSheet::showClassificationPicker()
{
    AdaptiveSheetOptions options;
    options.initialChildSize = 0.35;
    options.minChildSize = 0.2;
    options.maxChildSize = 0.5;
    options.dialogMaxWidth = 400;
    options.dialogMaxHeight = 400;
    QPointer<NotamSearchSheet> self(this);
    // A copy from the moment of opening, used to place the check mark; the rows are not updated
    // afterwards.
    const std::optional<QString> current = m_classification;
    AdaptiveSheet::open(
        this,
        [self, current](AdaptiveSheet& picker) -> QWidget* {
            auto* list = new QWidget;
            list->setObjectName(QStringLiteral("notam_class_picker"));
            auto* column = new QVBoxLayout(list);
            column->setContentsMargins(0, 0, 0, 8);
            column->setSpacing(0);
            const auto addRow = [&](const std::optional<QString>& code) {
                // Comparing two empty optionals gives true, so the row for all classifications
                // carries the check mark when no filter is set. Its object name then ends in
                // "all".
                QPushButton* row = notamPickerRow(QStringLiteral("notam_class_option_") + code.value_or(QStringLiteral("all")),
                                                  code.value_or(QStringLiteral("All Classifications")), code == current);
                // The handler runs long after the builder has returned, so it copies the code
                // instead of referring to it. With the picker as context object, the connection
                // ends when the picker is destroyed, which keeps the captured reference from being
                // used later.
                QObject::connect(row, &QPushButton::clicked, &picker, [self, code, &picker] {
                    picker.dismiss();
                    // The picker may outlive the search sheet, in which case the choice has
                    // nowhere to go.
                    if (self) {
                        self->selectClassification(code);
                    }
                });
                column->addWidget(row);
            };
            addRow(std::nullopt);
            for (const QString& code : classificationCodes()) {
                addRow(code);
            }
            column->addStretch();
            return list;
        },
        options);
}

// Follows the same path as the classification picker, but gives each row an icon and ends in
// selectFeature.
void NotamSearchSheet::showFeaturePicker()
{
    AdaptiveSheetOptions options;
    options.initialChildSize = 0.45;
    options.minChildSize = 0.2;
    options.maxChildSize = 0.6;
    options.dialogMaxWidth = 400;
    options.dialogMaxHeight = 500;
    QPointer<NotamSearchSheet> self(this);
    const std::optional<QString> current = m_feature;
    AdaptiveSheet::open(
        this,
        [self, current](AdaptiveSheet& picker) -> QWidget* {
            auto* list = new QWidget;
            list->setObjectName(QStringLiteral("notam_feature_picker"));
            auto* column = new QVBoxLayout(list);
            column->setContentsMargins(0, 0, 0, 8);
            column->setSpacing(0);
            const auto addRow = [&](const std::optional<QString>& code) {
                QString title = QStringLiteral("All Features");
                QString icon = QStringLiteral("grid_view");
                QColor color = QColor::fromRgba(0xFF94A3B8);
                // Without a code the defaults above stand, giving the row for all features. The
                // enum value is used for display only; the filter remains the string.
                if (code) {
                    const NotamFeature feature = notamFeatureFromString(*code);
                    title = enumLabel(feature);
                    icon = NotamFeatureStyle::icon(feature);
                    color = NotamFeatureStyle::color(feature);
                }
                QPushButton* row = notamPickerRow(QStringLiteral("notam_feature_option_") + code.value_or(QStringLiteral("all")), title,
                                                  code == current, icon, color);
                QObject::connect(row, &QPushButton::clicked, &picker, [self, code, &picker] {
                    picker.dismiss();
                    if (self) {
                        self->selectFeature(code);
                    }
                });
                column->addWidget(row);
            };
            addRow(std::nullopt);
            for (const QString& code : featureCodes()) {
                addRow(code);
            }
            column->addStretch();
            return list;
        },
        options);
}

// The builder refers to makeService and clock rather than copying them, so both must still exist
// when it runs; the clock must also last as long as the sheet it creates.
AdaptiveSheet* NotamSearchSheet::open(QWidget* context, const ServiceFactory& makeService, Clock& clock)
{
    AdaptiveSheetOptions options;
    options.initialChildSize = 0.85;
    options.minChildSize = 0.5;
    options.maxChildSize = 0.95;
    options.dialogMaxWidth = 600;
    options.dialogMaxHeight = 700;
    return AdaptiveSheet::open(
        context,
        [&makeService, &clock](AdaptiveSheet& sheet) -> QWidget* {
            // Each opening calls the factory anew, so the sheet gets a client of its own and
            // releases it on destruction.
            auto* content = new NotamSearchSheet(makeService(), clock);
            if (sheet.form() == AdaptiveSheet::Form::dialog) {
                // The dialog shrinks to its content; the list needs room to show hits.
                content->setMinimumHeight(600);
            }
            return content;
        },
        options);
}

// The factory is taken by value because the coroutine frame then keeps it alive across the wait,
// while open only gets a reference to it.
QCoro::Task<> NotamSearchSheet::show(QWidget* context, ServiceFactory makeService, Clock& clock)
{
    AdaptiveSheet* sheet = open(context, makeService, clock);
    auto closing = sheet->completion();
    co_await std::move(closing);
}

} // namespace qm
