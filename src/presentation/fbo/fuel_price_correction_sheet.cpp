/*
 * Shows the fuel report sheet and ties its widgets to a form cubit. show() gives the adaptive
 * sheet a builder that creates the body, and the body creates the cubit and three stacked pages:
 * form, confirmation and sign-in prompt. Clicks go to the cubit, and its stateChanged signal
 * brings the result back through render(), which sets what depends on the state. The typed price
 * is the exception: it lives in the line edit and is read at each submit. The sheet closes with
 * true once the report is done, or with false when the pilot chooses to sign in.
 */
#include "presentation/fbo/fuel_price_correction_sheet.h"

#include "core/utils/relative_time.h"
#include "data/fbo/fbo_repository.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/fbo/fbo_colors.h"
#include "presentation/fbo/fuel_correction_form_cubit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qm {
namespace {

const QString kFuelSheetSignInPrompt =
    QStringLiteral("Sign in to report fuel prices — it takes a minute and helps every pilot flying behind you.");

// Only the primary style has a disabled look, needed because render() disables the submit button
// while a report is being stored.
QString fuelSheetButtonStyle(bool primary)
{
    return primary ? QStringLiteral("QPushButton { background: %1; color: #0F172A; font-weight: 700; border: none; border-radius: 10px; "
                                    "padding: 10px 16px; } QPushButton:disabled { background: %2; color: %3; }")
                         .arg(QColor::fromRgba(FboColors::amber).name(), QColor::fromRgba(AppTheme::raised).name(),
                              QColor::fromRgba(AppTheme::muted).name())
                   : QStringLiteral("QPushButton { background: transparent; color: %1; font-weight: 600; border: 1px solid %2; "
                                    "border-radius: 10px; padding: 10px 16px; }")
                         .arg(QColor::fromRgba(AppTheme::bodyStrong).name(), QColor::fromRgba(AppTheme::raised).name());
}

// `_SheetBody`: the header over the form, the confirmation or the sign-in prompt, following the
// form holder it owns.
class FuelCorrectionSheetBody : public QWidget {
public:
    // The order matters: the pages need the cubit for their handlers, the prefill needs the price
    // field from buildForm(), and render() uses widgets from both the form and the confirmation.
    FuelCorrectionSheetBody(AdaptiveSheet& sheet, FboRepository& repository, const QString& airportId, const std::optional<FuelPrice>& price,
                            const QString& fboName, bool signedIn)
        : m_sheet(&sheet), m_price(price), m_fuelFixed(price.has_value()), m_now(repository.clock().now())
    {
        setObjectName(QStringLiteral("fuel_correction_sheet"));
        // Without a row both types are passed empty, and the cubit puts its defaults in their
        // place. The cubit is a child of this widget and is deleted with it.
        m_cubit = new FuelCorrectionFormCubit(repository, airportId, fboName, price ? price->price : std::nullopt,
                                              price ? price->fuelType : QString(), price ? price->serviceType : QString(), signedIn, this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 16, 20, 16);
        column->setSpacing(14);
        QLabel* title = FboColors::label(QStringLiteral("Update fuel price"), AppTheme::title, 18, 700);
        title->setObjectName(QStringLiteral("key_fuel_correction_title"));
        QLabel* name = FboColors::label(fboName, FboColors::grey, 13);
        name->setObjectName(QStringLiteral("key_fuel_correction_fbo_name"));
        name->setWordWrap(true);
        auto* header = new QVBoxLayout;
        header->setSpacing(2);
        header->addWidget(title);
        header->addWidget(name);
        column->addLayout(header);

        // The order of the pages fixes the indexes render() uses: 0 for the form, 1 for the
        // confirmation, 2 for the sign-in prompt.
        m_views = new QStackedWidget;
        m_views->addWidget(buildForm());
        m_views->addWidget(buildConfirmation());
        m_views->addWidget(buildSignInPrompt());
        column->addWidget(m_views);
        column->addStretch(1);

        // A row may exist without a price; the field then stays empty and shows its placeholder.
        // setText() does not emit textEdited, so the digit filter is not run here.
        if (m_price && m_price->price) {
            m_priceField->setText(QString::number(*m_price->price, 'f', 2));
        }
        connect(m_cubit, &BlocBase::stateChanged, this, [this] { render(); });
        // The cubit's first state was set before the connection existed, so it has to be drawn by
        // hand once.
        render();
    }

    // Closes the cubit before the base destructor deletes it as a child. A submission still
    // waiting for the repository then finds isClosed() and ends without emitting into a body that
    // is being torn down.
    ~FuelCorrectionSheetBody() override { m_cubit->close(); }

private:
    // Builds a row of equally wide buttons, one per value, and appends them to `cells` for
    // paintSegments(). A click only passes the raw value to `onChoose`; the selected look changes
    // when the cubit's new state comes back through render(). A value without a label shows
    // itself, so an empty `labels` list is allowed.
    QWidget* segmented(const QString& key, const QStringList& values, const QStringList& labels,
                       std::function<void(const QString&)> onChoose, std::vector<QPushButton*>& cells)
    {
        auto* row = new QWidget;
        row->setObjectName(key);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        for (qsizetype i = 0; i < values.size(); ++i) {
            auto* cell = new QPushButton(labels.value(i, values[i]));
            cell->setObjectName(key + QLatin1Char('_') + values[i]);
            // paintSegments() compares this property, not the visible text, with the state:
            // "self-serve" is the value behind the label "Self-Serve".
            cell->setProperty("qmValue", values[i]);
            cell->setCursor(Qt::PointingHandCursor);
            cell->setMinimumHeight(36);
            const QString value = values[i];
            connect(cell, &QPushButton::clicked, this, [onChoose, value] { onChoose(value); });
            layout->addWidget(cell, 1);
            cells.push_back(cell);
        }
        return row;
    }

    // Restyles each cell on every render, so the old choice loses its highlight as the new one
    // gains it. If the selected value matches no cell, none is highlighted; an empty list does
    // nothing.
    static void paintSegments(const std::vector<QPushButton*>& cells, const QString& selected)
    {
        for (QPushButton* cell : cells) {
            const bool on = cell->property("qmValue").toString() == selected;
            cell->setProperty("qmSelected", on);
            cell->setStyleSheet(on ? QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %2; border-radius: 8px; "
                                                    "font-weight: 700; }")
                                         .arg(AppTheme::rgba(FboColors::amber, 0.18), QColor::fromRgba(FboColors::amber).name())
                                   : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1; border-radius: 8px; }")
                                         .arg(QColor::fromRgba(AppTheme::raised).name(), QColor::fromRgba(AppTheme::body).name()));
        }
    }

    // Builds page 0 with empty texts for the error, the failure and the button; render() fills
    // them and decides which are visible.
    QWidget* buildForm()
    {
        auto* form = new QWidget;
        form->setObjectName(QStringLiteral("key_fuel_correction_form"));
        auto* column = new QVBoxLayout(form);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);

        column->addWidget(FboColors::label(QStringLiteral("Fuel"), FboColors::grey, 12, 600));
        // A given row fixes the fuel even when that row has no price. Only one branch runs: either
        // m_fixedFuel is set and m_fuelCells stays empty, or the label stays null and the cells
        // are filled. render() copes with both.
        if (m_fuelFixed) {
            m_fixedFuel = FboColors::label(QString(), AppTheme::bodyStrong, 15, 600);
            m_fixedFuel->setObjectName(QStringLiteral("key_fuel_correction_fuel_fixed"));
            column->addWidget(m_fixedFuel);
        } else {
            column->addWidget(segmented(QStringLiteral("key_fuel_correction_fuel"), {QStringLiteral("100LL"), QStringLiteral("JET-A"), QStringLiteral("MOGAS")},
                                        {}, [this](const QString& v) { m_cubit->setFuelType(v); }, m_fuelCells));
        }
        column->addWidget(FboColors::label(QStringLiteral("Service"), FboColors::grey, 12, 600));
        column->addWidget(segmented(QStringLiteral("key_fuel_correction_service"), {QStringLiteral("self-serve"), QStringLiteral("full-serve")},
                                    {QStringLiteral("Self-Serve"), QStringLiteral("Full-Serve")},
                                    [this](const QString& v) { m_cubit->setServiceType(v); }, m_serviceCells));

        // Groups the caption, field, error and current price in one widget, so that render() can
        // hide them together when the fuel is marked unavailable.
        m_priceBlock = new QWidget;
        auto* priceColumn = new QVBoxLayout(m_priceBlock);
        priceColumn->setContentsMargins(0, 0, 0, 0);
        priceColumn->setSpacing(4);
        priceColumn->addWidget(FboColors::label(QStringLiteral("Price per gallon"), FboColors::grey, 12, 600));
        m_priceFrame = new QFrame;
        // The style sheet set in render() selects the frame by this name, so the two must change
        // together; otherwise the border and background are lost.
        m_priceFrame->setObjectName(QStringLiteral("fuel_correction_price_frame"));
        auto* fieldRow = new QHBoxLayout(m_priceFrame);
        fieldRow->setContentsMargins(12, 0, 12, 0);
        fieldRow->setSpacing(2);
        QLabel* prefix = FboColors::label(QStringLiteral("$ "), AppTheme::body, 16);
        prefix->setFont(FboColors::priceFont(16, false));
        m_priceField = new QLineEdit;
        m_priceField->setObjectName(QStringLiteral("key_fuel_correction_price"));
        m_priceField->setPlaceholderText(QStringLiteral("6.45"));
        m_priceField->setFont(FboColors::priceFont(16, false));
        m_priceField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        m_priceField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; padding: 9px 0; }")
                                        .arg(QColor::fromRgba(AppTheme::title).name()));
        // Only digits and "." stay, whatever is typed or pasted.
        connect(m_priceField, &QLineEdit::textEdited, this, [this](const QString& text) {
            // Filters the text after each edit by the user. A second point is kept here, so
            // "6.4.5" remains in the field and is refused by validatePrice() on submit.
            static const QRegularExpression others(QStringLiteral("[^0-9.]"));
            QString kept = text;
            kept.remove(others);
            if (kept != text) {
                const int cursor = m_priceField->cursorPosition();
                // Counts the characters kept before the cursor, which is the cursor's new
                // position. With "6a.45" and the cursor after the "a", the left part "6a" shrinks
                // to "6", so the cursor goes to 1. Without this, setText() would leave it at the
                // end.
                const int removedBefore = static_cast<int>(text.left(cursor).remove(others).size());
                // setText() emits textChanged but not textEdited, so this handler does not call
                // itself.
                m_priceField->setText(kept);
                m_priceField->setCursorPosition(removedBefore);
            }
        });
        // Enter acts like the submit button: unconfirmed, so a large change still leads to the
        // confirmation page.
        connect(m_priceField, &QLineEdit::returnPressed, this, [this] { submit(false); });
        fieldRow->addWidget(prefix);
        fieldRow->addWidget(m_priceField, 1);
        priceColumn->addWidget(m_priceFrame);
        m_priceError = FboColors::label(QString(), AppTheme::error, 12);
        m_priceError->setObjectName(QStringLiteral("key_fuel_correction_price_error"));
        m_priceError->setWordWrap(true);
        priceColumn->addWidget(m_priceError);
        // Shown only for a row that has a price. The age is worked out once, against the time
        // taken when the sheet was built, and does not advance while the sheet is open.
        if (m_price && m_price->price) {
            QLabel* current = FboColors::label(QStringLiteral("Currently $") + QString::number(*m_price->price, 'f', 2) +
                                                   QStringLiteral(" · updated ") + formatAge(m_price->observedAt, m_now),
                                               FboColors::grey, 12);
            current->setObjectName(QStringLiteral("key_fuel_correction_current"));
            priceColumn->addWidget(current);
        }
        column->addWidget(m_priceBlock);

        auto* unavailableRow = new QHBoxLayout;
        QLabel* unavailableText = FboColors::label(QStringLiteral("Fuel not available here"), AppTheme::bodyStrong, 14);
        m_unavailable = new QCheckBox;
        m_unavailable->setObjectName(QStringLiteral("key_fuel_correction_unavailable"));
        m_unavailable->setToolTip(QStringLiteral("Fuel not available here"));
        m_unavailable->setCursor(Qt::PointingHandCursor);
        m_unavailable->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 22px; height: 22px; }"));
        // Uses clicked, not toggled: render() calls setChecked(), which emits toggled but not
        // clicked, so drawing the state does not feed back into the cubit.
        connect(m_unavailable, &QCheckBox::clicked, this, [this](bool on) { m_cubit->setUnavailable(on); });
        unavailableRow->addWidget(unavailableText, 1);
        unavailableRow->addWidget(m_unavailable);
        column->addLayout(unavailableRow);

        m_failure = FboColors::label(QString(), AppTheme::error, 13, 600);
        m_failure->setObjectName(QStringLiteral("key_fuel_correction_failure"));
        m_failure->setWordWrap(true);
        column->addWidget(m_failure);

        m_submit = new QPushButton;
        m_submit->setObjectName(QStringLiteral("key_fuel_correction_submit"));
        m_submit->setCursor(Qt::PointingHandCursor);
        m_submit->setMinimumHeight(42);
        m_submit->setStyleSheet(fuelSheetButtonStyle(true));
        // The spinner sits in a layout inside the button itself. render() empties the button's
        // text while the spinner is visible, so the two do not overlap.
        auto* spinnerRow = new QHBoxLayout(m_submit);
        spinnerRow->setContentsMargins(0, 0, 0, 0);
        m_spinner = new CircularProgressIndicator(QColor::fromRgba(AppTheme::bodyWeak));
        m_spinner->setFixedSize(20, 20);
        m_spinner->setObjectName(QStringLiteral("key_fuel_correction_progress"));
        spinnerRow->addWidget(m_spinner, 0, Qt::AlignCenter);
        connect(m_submit, &QPushButton::clicked, this, [this] { submit(false); });
        column->addWidget(m_submit);
        return form;
    }

    // Builds page 1. Its message stays empty until render() puts the percentage in. Both buttons
    // leave through the cubit: one returns to editing, the other submits again.
    QWidget* buildConfirmation()
    {
        auto* view = new QWidget;
        view->setObjectName(QStringLiteral("key_fuel_correction_confirmation"));
        auto* column = new QVBoxLayout(view);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        auto* message = new QHBoxLayout;
        message->setSpacing(10);
        auto* icon = new QLabel(MaterialIcons::glyph(QStringLiteral("warning")));
        icon->setFont(MaterialIcons::font(24));
        icon->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(FboColors::amber).name()));
        m_confirmText = FboColors::label(QString(), AppTheme::bodyStrong, 14);
        m_confirmText->setObjectName(QStringLiteral("key_fuel_correction_confirm_text"));
        m_confirmText->setWordWrap(true);
        message->addWidget(icon, 0, Qt::AlignTop);
        message->addWidget(m_confirmText, 1);
        column->addLayout(message);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(10);
        auto* back = new QPushButton(QStringLiteral("Go back"));
        back->setObjectName(QStringLiteral("key_fuel_correction_go_back"));
        back->setStyleSheet(fuelSheetButtonStyle(false));
        connect(back, &QPushButton::clicked, this, [this] { m_cubit->backToEditing(); });
        auto* confirm = new QPushButton(QStringLiteral("Confirm"));
        confirm->setObjectName(QStringLiteral("key_fuel_correction_confirm"));
        confirm->setStyleSheet(fuelSheetButtonStyle(true));
        // Submits the text still held by the hidden price field. It is validated once more, but
        // the confirmed flag skips the large-change check that led here.
        connect(confirm, &QPushButton::clicked, this, [this] { submit(true); });
        buttons->addWidget(back, 1);
        buttons->addWidget(confirm, 1);
        column->addLayout(buttons);
        column->addStretch(1);
        return view;
    }

    // Builds page 2, the only one a signed-out pilot sees: the cubit starts in signInRequired, and
    // submit() returns at once in that status.
    QWidget* buildSignInPrompt()
    {
        auto* view = new QWidget;
        view->setObjectName(QStringLiteral("key_fuel_correction_sign_in_prompt"));
        auto* column = new QVBoxLayout(view);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        QLabel* text = FboColors::label(kFuelSheetSignInPrompt, AppTheme::body, 14);
        text->setObjectName(QStringLiteral("key_fuel_correction_sign_in_text"));
        text->setWordWrap(true);
        column->addWidget(text);
        auto* signIn = new QPushButton(QStringLiteral("Sign in"));
        signIn->setObjectName(QStringLiteral("key_fuel_correction_sign_in"));
        signIn->setStyleSheet(fuelSheetButtonStyle(true));
        signIn->setMinimumHeight(42);
        connect(signIn, &QPushButton::clicked, this, [this] {
            // The router is looked up through this widget, so it is fetched before pop() closes
            // the sheet. The QPointer becomes null if the router is destroyed in between, and then
            // no page is pushed.
            QPointer<AppRouter> router = AppRouter::of(this);
            m_sheet->pop(false);
            if (router) {
                router->push(QStringLiteral("/login"));
            }
        });
        column->addWidget(signIn);
        column->addStretch(1);
        return view;
    }

    // Starts the cubit's coroutine and lets go of the task. A QCoro task runs at once and goes on
    // after its handle is destroyed; the outcome reaches this widget through stateChanged, not
    // through a return value.
    void submit(bool confirmed)
    {
        QCoro::Task<void> running = m_cubit->submit(m_priceField->text(), confirmed);
        Q_UNUSED(running);
    }

    // Draws the whole body from the current state, after each change and once at the start. It
    // compares nothing with the previous state, so every property it touches must be set for both
    // outcomes, shown and hidden alike.
    void render()
    {
        const FuelCorrectionFormState& state = m_cubit->state();
        // Closing the sheet is the only answer to a stored report; returning here leaves the
        // widgets as they were.
        if (state.status == FuelCorrectionFormStatus::done) {
            m_sheet->pop(true);
            return;
        }
        // The statuses editing, submitting and failed all show the form, since the spinner and the
        // failure message are part of it.
        m_views->setCurrentIndex(state.status == FuelCorrectionFormStatus::confirmingLargeDelta ? 1
                                 : state.status == FuelCorrectionFormStatus::signInRequired    ? 2
                                                                                               : 0);
        // Only the view shown takes room, so the confirmation and the prompt are not as tall as the form.
        for (int i = 0; i < m_views->count(); ++i) {
            const bool shown = i == m_views->currentIndex();
            m_views->widget(i)->setSizePolicy(shown ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                              shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        }
        // Tells the surrounding layout to ask for the size again now that the policies have
        // changed.
        m_views->updateGeometry();
        // Null when the pilot may choose the fuel, in which case the cells below show the choice.
        if (m_fixedFuel) {
            m_fixedFuel->setText(state.fuelType);
        }
        paintSegments(m_fuelCells, state.fuelType);
        paintSegments(m_serviceCells, state.serviceType);
        m_priceBlock->setVisible(!state.unavailable);
        m_unavailable->setChecked(state.unavailable);
        m_priceError->setText(state.validationError.value_or(QString()));
        m_priceError->setVisible(state.validationError.has_value());
        // An error gives a border of 2 px in the error colour. Otherwise the border is 1 px in the
        // background's own colour, so it is there but cannot be seen.
        m_priceFrame->setStyleSheet(QStringLiteral("QFrame#fuel_correction_price_frame { background: %1; border: %2px solid %3; border-radius: 10px; }")
                                        .arg(QColor::fromRgba(AppTheme::raised).name())
                                        .arg(state.validationError ? 2 : 1)
                                        .arg(QColor::fromRgba(state.validationError ? AppTheme::error : AppTheme::raised).name()));
        // The state keeps an old failure message after its status has moved on, so the status is
        // tested as well. A retry therefore hides the message as soon as submitting is emitted.
        const bool failed = state.status == FuelCorrectionFormStatus::failed && state.failureMessage;
        m_failure->setText(failed ? *state.failureMessage : QString());
        m_failure->setVisible(failed);
        const bool submitting = state.status == FuelCorrectionFormStatus::submitting;
        m_submit->setEnabled(!submitting);
        m_submit->setText(submitting ? QString() : QStringLiteral("Submit"));
        m_spinner->setVisible(submitting);
        // Only "%1" is replaced and the second percent sign stays, so 61 gives "That's 61%
        // different". Before a large change has been found the text says 0, but its page is not
        // shown then.
        m_confirmText->setText(QStringLiteral("That's %1% different from the current price. Double-check the pump or sign and confirm.")
                                   .arg(state.deltaPercent.value_or(0)));
    }

    // Not owned; the sheet passes itself to the builder, and the body uses it only to close with a
    // result.
    AdaptiveSheet* m_sheet;
    std::optional<FuelPrice> m_price;
    bool m_fuelFixed;
    // Taken from the repository's clock rather than the system's, so the age shown follows the
    // same clock as the repository.
    QDateTime m_now;
    FuelCorrectionFormCubit* m_cubit = nullptr;
    QStackedWidget* m_views = nullptr;
    // Stays null unless the sheet was opened from a row; check it before use.
    QLabel* m_fixedFuel = nullptr;
    // Filled by segmented() while the form is built and not changed afterwards. The buttons belong
    // to their row widget, not to this list.
    std::vector<QPushButton*> m_fuelCells;
    std::vector<QPushButton*> m_serviceCells;
    QWidget* m_priceBlock = nullptr;
    QFrame* m_priceFrame = nullptr;
    QLineEdit* m_priceField = nullptr;
    QLabel* m_priceError = nullptr;
    QCheckBox* m_unavailable = nullptr;
    QLabel* m_failure = nullptr;
    QPushButton* m_submit = nullptr;
    CircularProgressIndicator* m_spinner = nullptr;
    QLabel* m_confirmText = nullptr;
};

} // namespace

// Finishes only when the sheet has closed. The texts and the row are taken by value because a
// coroutine outlives the caller's expression; the repository is a reference and must live at least
// as long as the sheet.
QCoro::Task<std::optional<bool>> FuelPriceCorrectionSheet::show(QWidget* context, FboRepository& repository, QString airportId,
                                                                std::optional<FuelPrice> price, QString fboName, bool signedIn)
{
    AdaptiveSheet::Options options;
    options.initialChildSize = 0.6;
    options.maxChildSize = 0.9;
    options.dialogMaxWidth = 480;
    FboRepository* repo = &repository;
    // Captures copies, and a pointer in place of the reference, so the builder does not depend on
    // this function's own variables once it has been moved into AdaptiveSheet::show().
    AdaptiveSheet::Builder builder = [repo, airportId, price, fboName, signedIn](AdaptiveSheet& sheet) -> QWidget* {
        return new FuelCorrectionSheetBody(sheet, *repo, airportId, price, fboName, signedIn);
    };
    QCoro::Task<std::optional<bool>> closed = AdaptiveSheet::show<bool>(context, std::move(builder), options);
    co_return co_await std::move(closed);
}

} // namespace qm
