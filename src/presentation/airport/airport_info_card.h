#pragma once

#include <QFrame>

class QVBoxLayout;

namespace qm {

// A full-width rounded card of the airport screen: a small-capitals title above rows, each a grey
// label on the left and a monospace value on the right. Rows carry the object name
// "<card key>_row" and the properties "rowLabel", "rowValue" and "emphasised", which tests read.
class AirportInfoCard : public QFrame {
    Q_OBJECT
public:
    AirportInfoCard(const QString& key, const QString& title, QWidget* parent = nullptr);

    QWidget* addRow(const QString& label, const QString& value, bool emphasised = false, const QString& valueColor = {});
    // A row with a subtitle under the label (frequencies); an emphasised one has the larger bold value.
    QWidget* addRow(const QString& label, const QString& value, const QString& subtitle, bool emphasised);
    void addHeading(const QString& text);
    void addDivider();
    void addWidget(QWidget* widget);
    QVBoxLayout* body() const { return m_body; }

    // The label, and the value of every row of the card, in order.
    QList<QPair<QString, QString>> rows() const;

private:
    QString m_key;
    QVBoxLayout* m_body;
};

} // namespace qm
