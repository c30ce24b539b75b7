#include "presentation/auth/login_screen.h"

#include "data/auth/persisted_auth_session.h"
#include "data/connectivity/connectivity_service.h"
#include "platform/auth/clerk_client.h"
#include "presentation/auth/clerk_login_auth_actions.h"
#include "presentation/auth/friendly_login_error.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {
namespace {

QString loginColor(QRgb rgb) { return QColor::fromRgba(rgb).name(QColor::HexArgb); }

QString loginPrimaryButtonStyle()
{
    return QStringLiteral("QPushButton { background: %1; color: #0B1220; border: none; border-radius: 12px;"
                          " padding: 12px; font-weight: 600; font-size: 16px; }"
                          " QPushButton:disabled { background: %2; color: %3; }")
        .arg(loginColor(AppTheme::accent), loginColor(AppTheme::raised), loginColor(AppTheme::bodyWeak));
}

QString loginLinkStyle()
{
    return QStringLiteral("QPushButton { background: transparent; border: none; color: %1; padding: 4px 6px; }"
                          " QPushButton:disabled { color: %2; } QPushButton:hover { text-decoration: underline; }")
        .arg(loginColor(AppTheme::accent), loginColor(AppTheme::muted));
}

} // namespace

LoginScreen::LoginScreen(ClerkClient& client, PersistedAuthSession& persisted, ConnectivityService& connectivity, Clock& clock,
                         QWidget* parent)
    : QWidget(parent), m_client(&client), m_clock(&clock)
{
    setObjectName(QStringLiteral("login_screen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("qm--LoginScreen { background: %1; }").arg(loginColor(AppTheme::background)));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    column->addStretch();

    // The wordmark stands where the logo image goes.
    auto* logo = new QWidget;
    logo->setObjectName(QStringLiteral("login_logo"));
    auto* logoRow = new QHBoxLayout(logo);
    logoRow->setContentsMargins(0, 0, 0, 0);
    logoRow->setSpacing(10);
    auto* logoIcon = new QLabel(MaterialIcons::glyph(QStringLiteral("flight")));
    logoIcon->setFont(MaterialIcons::font(40));
    logoIcon->setStyleSheet(QStringLiteral("color: %1;").arg(loginColor(AppTheme::accent)));
    auto* logoText = new QLabel(QStringLiteral("Quillmarsh"));
    logoText->setFont(AppTheme::font(AppTheme::TextStyle::headlineLarge));
    logoText->setStyleSheet(QStringLiteral("color: %1;").arg(loginColor(AppTheme::title)));
    logoRow->addStretch();
    logoRow->addWidget(logoIcon);
    logoRow->addWidget(logoText);
    logoRow->addStretch();
    column->addWidget(logo);

    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("login_card"));
    card->setMaximumWidth(400);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    card->setStyleSheet(QStringLiteral("QFrame#login_card { background: %1; border: 1px solid %2; border-radius: 16px; }")
                            .arg(loginColor(AppTheme::surface), loginColor(AppTheme::raised)));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(24, 24, 24, 24);
    cardColumn->setSpacing(12);

    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("login_title"));
    m_title->setFont(AppTheme::font(AppTheme::TextStyle::headlineMedium));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(loginColor(AppTheme::title)));
    m_subtitle = new QLabel;
    m_subtitle->setObjectName(QStringLiteral("login_subtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(AppTheme::font(AppTheme::TextStyle::bodyLarge));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(loginColor(AppTheme::bodyWeak)));

    m_emailLabel = new QLabel(QStringLiteral("Email"));
    m_emailLabel->setStyleSheet(QStringLiteral("color: %1;").arg(loginColor(AppTheme::body)));
    m_email = new QLineEdit;
    m_email->setObjectName(QStringLiteral("key_login_email_field"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_email->addAction(MaterialIcons::icon(QStringLiteral("email")), QLineEdit::LeadingPosition);
    m_email->setMinimumHeight(44);
    if (persisted.email()) {
        m_email->setText(*persisted.email());
    }
    m_emailLabel->setBuddy(m_email);

    m_code = new QLineEdit;
    m_code->setObjectName(QStringLiteral("key_login_code_field"));
    m_code->setPlaceholderText(QStringLiteral("000000"));
    m_code->setInputMethodHints(Qt::ImhDigitsOnly);
    m_code->setAlignment(Qt::AlignCenter);
    QFont codeFont = AppTheme::font(AppTheme::TextStyle::headlineMedium);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    m_code->setFont(codeFont);
    m_code->setMinimumHeight(56);

    m_note = new QLabel(QStringLiteral("New to Quillmarsh? An account is created automatically the first time you sign in."));
    m_note->setObjectName(QStringLiteral("login_note"));
    m_note->setWordWrap(true);
    m_note->setFont(AppTheme::font(AppTheme::TextStyle::bodySmall));
    m_note->setStyleSheet(QStringLiteral("color: %1;").arg(loginColor(AppTheme::bodyWeak)));

    m_errorBox = new QLabel;
    m_errorBox->setObjectName(QStringLiteral("login_error"));
    m_errorBox->setWordWrap(true);
    m_errorBox->setStyleSheet(QStringLiteral("color: %1; background: rgba(239,68,68,38); border: 1px solid rgba(239,68,68,110);"
                                             " border-radius: 8px; padding: 10px;")
                                  .arg(QColor(0xFF, 0x8A, 0x8A).name()));

    m_continue = new QPushButton(QStringLiteral("Continue"));
    m_continue->setObjectName(QStringLiteral("key_login_continue"));
    m_verify = new QPushButton(QStringLiteral("Verify Code"));
    m_verify->setObjectName(QStringLiteral("key_login_verify"));
    for (QPushButton* button : {m_continue, m_verify}) {
        button->setStyleSheet(loginPrimaryButtonStyle());
        button->setMinimumHeight(48);
        button->setDefault(true);
        button->setCursor(Qt::PointingHandCursor);
    }
    // While a call runs the main button shows a small progress indicator instead of its label.
    for (QPushButton* button : {m_continue, m_verify}) {
        auto* indicator = new CircularProgressIndicator(QColor::fromRgba(AppTheme::title));
        indicator->setObjectName(QStringLiteral("login_progress"));
        indicator->setFixedSize(20, 20);
        indicator->hide();
        auto* inside = new QHBoxLayout(button);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->addWidget(indicator, 0, Qt::AlignCenter);
        (button == m_continue ? m_continueProgress : m_verifyProgress) = indicator;
    }

    m_links = new QWidget;
    auto* links = new QHBoxLayout(m_links);
    links->setContentsMargins(0, 0, 0, 0);
    m_resend = new QPushButton(QStringLiteral("Resend code"));
    m_resend->setObjectName(QStringLiteral("key_login_resend"));
    m_changeEmail = new QPushButton(QStringLiteral("Change email"));
    m_changeEmail->setObjectName(QStringLiteral("key_login_change_email"));
    auto* dot = new QLabel(QStringLiteral("•"));
    dot->setStyleSheet(QStringLiteral("color: %1;").arg(loginColor(AppTheme::muted)));
    for (QPushButton* link : {m_resend, m_changeEmail}) {
        link->setStyleSheet(loginLinkStyle());
        link->setCursor(Qt::PointingHandCursor);
    }
    links->addStretch();
    links->addWidget(m_resend);
    links->addWidget(dot);
    links->addWidget(m_changeEmail);
    links->addStretch();

    cardColumn->addWidget(m_title);
    cardColumn->addWidget(m_subtitle);
    cardColumn->addSpacing(8);
    cardColumn->addWidget(m_emailLabel);
    cardColumn->addWidget(m_email);
    cardColumn->addWidget(m_code);
    cardColumn->addWidget(m_note);
    cardColumn->addWidget(m_errorBox);
    cardColumn->addSpacing(4);
    cardColumn->addWidget(m_continue);
    cardColumn->addWidget(m_verify);
    cardColumn->addWidget(m_links);

    auto* cardRow = new QHBoxLayout;
    cardRow->addStretch();
    cardRow->addWidget(card, 1);
    cardRow->addStretch();
    column->addLayout(cardRow);
    column->addStretch();
    scroll->setWidget(content);

    connect(m_continue, &QPushButton::clicked, this, [this] { sendCode(); });
    connect(m_email, &QLineEdit::returnPressed, this, [this] { if (!m_loading) { sendCode(); } });
    connect(m_resend, &QPushButton::clicked, this, [this] { sendCode(); });
    connect(m_verify, &QPushButton::clicked, this, [this] { verifyCode(); });
    connect(m_code, &QLineEdit::returnPressed, this, [this] { if (!m_loading) { verifyCode(); } });
    connect(m_changeEmail, &QPushButton::clicked, this, &LoginScreen::changeEmail);
    connect(&connectivity, &ConnectivityService::connectivityChanged, this, &LoginScreen::showConnectivity);
    if (connectivity.isOffline()) {
        m_error = kOfflineMessage;
    }
    render();
}

void LoginScreen::showConnectivity(bool connected)
{
    if (!connected && !m_error) {
        setError(kOfflineMessage);
    } else if (connected && m_error == kOfflineMessage && !m_loading) {
        setError(std::nullopt);
    }
}

void LoginScreen::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    render();
}

void LoginScreen::render()
{
    m_title->setText(m_codeSent ? QStringLiteral("Check Your Email") : QStringLiteral("Sign In"));
    m_subtitle->setText(m_codeSent ? QStringLiteral("Enter the 6-digit code sent to\n") + m_email->text()
                                   : QStringLiteral("Enter your email to continue"));
    m_emailLabel->setVisible(!m_codeSent);
    m_email->setVisible(!m_codeSent);
    m_note->setVisible(!m_codeSent);
    m_code->setVisible(m_codeSent);
    m_links->setVisible(m_codeSent);
    m_errorBox->setVisible(m_error.has_value());
    m_errorBox->setText(m_error.value_or(QString()));
    m_continue->setVisible(!m_codeSent);
    m_verify->setVisible(m_codeSent);
    for (QPushButton* button : {m_continue, m_verify}) {
        const bool busy = m_loading && button == (m_codeSent ? m_verify : m_continue);
        button->setEnabled(!busy);
        button->setText(busy ? QString() : (button == m_verify ? QStringLiteral("Verify Code") : QStringLiteral("Continue")));
        (button == m_continue ? m_continueProgress : m_verifyProgress)->setVisible(busy);
    }
    m_resend->setEnabled(!m_loading);
}

QCoro::Task<void> LoginScreen::sendCode()
{
    QPointer<LoginScreen> self(this);
    const QString address = m_email->text().trimmed();
    if (address.isEmpty()) {
        setError(QStringLiteral("Please enter your email"));
        co_return;
    }
    if (m_loading) {
        co_return;
    }
    m_loading = true;
    setError(std::nullopt);
    bool signUp = false;
    std::optional<AuthError> error = co_await ClerkLoginAuthActions(*m_client, *m_clock).sendSignInCode(address);
    if (!self) {
        co_return;
    }
    if (error && isUnknownAccountLoginError(*error)) {
        error = co_await ClerkLoginAuthActions(*m_client, *m_clock).sendSignUpCode(address);
        if (!self) {
            co_return;
        }
        signUp = !error;
    }
    m_loading = false;
    if (!error) {
        m_codeSent = true;
        m_isSignUp = signUp;
        setError(std::nullopt);
        m_code->setFocus();
    } else {
        setError(friendlyLoginError(*error));
    }
}

QCoro::Task<void> LoginScreen::verifyCode()
{
    QPointer<LoginScreen> self(this);
    const QString code = m_code->text().trimmed();
    if (code.isEmpty()) {
        setError(QStringLiteral("Please enter the verification code"));
        co_return;
    }
    if (m_loading) {
        co_return;
    }
    m_loading = true;
    setError(std::nullopt);
    ClerkLoginAuthActions actions(*m_client, *m_clock);
    std::optional<AuthError> error;
    if (m_isSignUp) {
        error = co_await actions.verifySignUpCode(code);
    } else {
        error = co_await actions.verifySignInCode(code);
    }
    if (!self) {
        co_return;
    }
    m_loading = false;
    setError(error ? std::optional<QString>(friendlyLoginError(*error)) : std::nullopt);
}

void LoginScreen::changeEmail()
{
    m_codeSent = false;
    m_isSignUp = false;
    m_code->clear();
    m_error.reset();
    render();
    m_email->setFocus();
}

} // namespace qm
