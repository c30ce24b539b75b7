/*
 * Copies a text, runs the copy through an ordered table of regular expressions, then replaces long
 * mixed runs of letters and digits that no rule named. Each rule sees the output of the rule
 * before it, so the order of the table is part of the behaviour. The table and the patterns are
 * built on first use and shared by later calls.
 */
#include "platform/crash/crash_scrubber.h"

#include <QRegularExpression>

namespace qm {
namespace {

struct ScrubRule {
    QRegularExpression pattern;
    // May refer to groups of the pattern as \1 and \2; that is how a rule keeps the harmless part
    // of a match.
    QString replacement;
};

const std::vector<ScrubRule>& scrubRules()
{
    using RE = QRegularExpression;
    // The Bearer and JWT rules come before the "name=value" rule, whose lookahead skips a scheme
    // word or an opening bracket. So "Authorization: Bearer abc" ends as "Authorization: Bearer
    // [token]" and is not rewritten a second time.
    static const std::vector<ScrubRule> rules{
        // A URL keeps its scheme, host and path; its query and fragment may hold ids and tokens.
        {RE(QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://[^\s?#"'<>]*)[?#][^\s"'<>]*)")), QStringLiteral("\\1")},
        // A path with a query but no scheme ("/api/v1/metar?ids=KSEA").
        {RE(QStringLiteral(R"(((?:^|[\s"'(])/[^\s?#"'<>]*)\?[^\s"'<>]*)")), QStringLiteral("\\1")},
        {RE(QStringLiteral(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})")), QStringLiteral("[email]")},
        {RE(QStringLiteral(R"(\b(Bearer|Basic|Token)\s+[A-Za-z0-9._~+/=\-]+)"), RE::CaseInsensitiveOption), QStringLiteral("\\1 [token]")},
        {RE(QStringLiteral(R"(\beyJ[A-Za-z0-9_\-]*\.[A-Za-z0-9_\-]+(\.[A-Za-z0-9_\-]*)?)")), QStringLiteral("[token]")},
        {RE(QStringLiteral(R"(\b(sk|pk|rk)_(live|test)_[A-Za-z0-9]+)")), QStringLiteral("[token]")},
        {RE(QStringLiteral(R"(\b((?:access_|refresh_|id_|session_)?token|password|passwd|secret|api_?key|authorization|cookie|session)(["']?\s*[=:]\s*["']?)(?!Bearer\b|Basic\b|Token\b|\[)[^\s"',;&]+)"),
             RE::CaseInsensitiveOption),
            QStringLiteral("\\1\\2[redacted]")},
        // A latitude and longitude written as a pair: "47.61234,-122.33", "47.6 -122.3".
        {RE(QStringLiteral(R"([-+]?\b\d{1,3}\.\d+\s*[,;/ ]\s*[-+]?\d{1,3}\.\d+)")), QStringLiteral("[position]")},
        {RE(QStringLiteral(R"(\b(lat|latitude|lon|lng|longitude)(["']?\s*[=:]\s*)[-+]?\d+(\.\d+)?)"), RE::CaseInsensitiveOption),
            QStringLiteral("\\1\\2[position]")},
        {RE(QStringLiteral(R"((/home/|/Users/|[A-Za-z]:\\Users\\)[^/\\\s]+)"), RE::CaseInsensitiveOption), QStringLiteral("\\1[user]")},
    };
    return rules;
}

// Tokens without a known prefix: long runs of letters and digits that mix both.
QString scrubOpaqueRuns(const QString& text)
{
    static const QRegularExpression run(QStringLiteral(R"([A-Za-z0-9_\-+=]{32,})"));
    QString out;
    qsizetype last = 0;
    auto matches = run.globalMatch(text);
    while (matches.hasNext()) {
        const auto match = matches.next();
        const QString word = match.captured(0);
        bool letters = false;
        bool digits = false;
        for (const QChar c : word) {
            letters = letters || c.isLetter();
            digits = digits || c.isDigit();
        }
        // A run of one kind, such as a ruler of 40 dashes, stays. `last` does not move here, so
        // the skipped run is copied along with the next piece or the tail.
        if (!(letters && digits)) {
            continue;
        }
        out += text.mid(last, match.capturedStart() - last) + QStringLiteral("[token]");
        last = match.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

} // namespace

QString CrashScrubber::scrub(const QString& text)
{
    QString out = text;
    for (const auto& rule : scrubRules()) {
        out.replace(rule.pattern, rule.replacement);
    }
    // Comes last, when the placeholders are already in place: none is long enough to count as a
    // run.
    return scrubOpaqueRuns(out);
}

} // namespace qm
