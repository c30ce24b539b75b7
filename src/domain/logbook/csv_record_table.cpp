#include "domain/logbook/csv_record_table.h"

#include <algorithm>

namespace qm {

QChar CsvRecordTable::chooseDelimiter(QStringView text)
{
    int commas = 0;
    int tabs = 0;
    int lineFeeds = 0;
    for (const QChar c : text) {
        if (c == u'\n' && ++lineFeeds == 4) {
            break;
        }
        commas += c == u',';
        tabs += c == u'\t';
    }
    return tabs > commas ? QChar(u'\t') : QChar(u',');
}

CsvRecordTable CsvRecordTable::split(QStringView text, QChar delimiter)
{
    CsvRecordTable table;
    const qsizetype n = text.size();
    // Every record ends at a line feed and every field at a delimiter or line feed, so this is
    // enough room to fill without moving.
    const auto lineFeeds = static_cast<size_t>(std::count(text.begin(), text.end(), QChar(u'\n')));
    const auto delimiters = static_cast<size_t>(std::count(text.begin(), text.end(), delimiter));
    table.reserve(lineFeeds + 1, lineFeeds + delimiters + 1);
    qsizetype i = 0;
    bool recordOpen = false;
    while (true) {
        if (!recordOpen) {
            if (i >= n) {
                break;
            }
            table.startRecord();
            recordOpen = true;
        }
        // Carriage returns are dropped, so the field is still empty after them.
        while (i < n && text[i] == u'\r') {
            ++i;
        }
        if (i < n && text[i] == u'"') {
            // A quoted section: "" is one quote, the closing quote may be followed by more text.
            QString field;
            bool quoted = false;
            while (i < n) {
                const QChar c = text[i];
                if (quoted) {
                    if (c != u'"') {
                        field += c;
                    } else if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        ++i;
                    } else {
                        quoted = false;
                    }
                } else if (c == delimiter || c == u'\n') {
                    break;
                } else if (c == u'"' && field.isEmpty()) {
                    quoted = true;
                } else if (c != u'\r') {
                    field += c;
                }
                ++i;
            }
            table.addOwnedField(std::move(field));
        } else {
            const qsizetype start = i;
            bool carriageReturn = false;
            while (i < n && text[i] != delimiter && text[i] != u'\n') {
                carriageReturn |= text[i] == u'\r';
                ++i;
            }
            const QStringView field = text.sliced(start, i - start);
            if (carriageReturn) {
                QString kept = field.toString();
                kept.remove(u'\r');
                table.addOwnedField(std::move(kept));
            } else {
                table.addField(field);
            }
        }
        if (i >= n) {
            // The text ended on an empty field that began no record: nothing to add.
            if (table.fieldsInLastRecord() == 1 && table[table.size() - 1].front().isEmpty()) {
                table.dropLastRecord();
            }
            break;
        }
        recordOpen = text[i] != u'\n';
        ++i; // past the delimiter or the line feed
    }
    return table;
}

} // namespace qm
