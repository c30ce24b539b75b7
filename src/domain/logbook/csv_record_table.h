#pragma once

#include <QString>
#include <QStringView>

#include <deque>
#include <span>
#include <vector>

namespace qm {

// One record's fields. Plain fields are views into the file's text; fields that needed
// unquoting or had carriage returns dropped are views into strings the table owns.
using CsvRecord = std::span<const QStringView>;

class CsvRecordTable {
public:
    // A comma, unless the first lines hold more tabs than commas.
    static QChar chooseDelimiter(QStringView text);
    // Splits the text into records of fields: quoted fields may hold delimiters, line feeds and
    // doubled quotes; carriage returns are dropped.
    static CsvRecordTable split(QStringView text, QChar delimiter);

    size_t size() const { return m_starts.size(); }
    bool empty() const { return m_starts.empty(); }
    CsvRecord operator[](size_t index) const
    {
        const size_t end = index + 1 < m_starts.size() ? m_starts[index + 1] : m_fields.size();
        return CsvRecord(m_fields.data() + m_starts[index], end - m_starts[index]);
    }

    void addField(QStringView field) { m_fields.push_back(field); }
    void addOwnedField(QString field)
    {
        // A deque never moves its elements, so the views stay valid.
        m_owned.push_back(std::move(field));
        m_fields.push_back(m_owned.back());
    }
    void reserve(size_t records, size_t fields)
    {
        m_starts.reserve(records);
        m_fields.reserve(fields);
    }
    void startRecord() { m_starts.push_back(m_fields.size()); }
    size_t fieldsInLastRecord() const { return m_starts.empty() ? 0 : m_fields.size() - m_starts.back(); }
    void dropLastRecord()
    {
        m_fields.resize(m_starts.back());
        m_starts.pop_back();
    }

private:
    std::vector<QStringView> m_fields;
    std::vector<size_t> m_starts;
    std::deque<QString> m_owned;
};

} // namespace qm
