#pragma once

#include <QStringList>
#include <QWidget>

class QVBoxLayout;

namespace qm {

// The "CHART TYPE" panel: the street map and the three offline charts; charts whose file is not
// installed are greyed with a download symbol and take no click.
class ChartSelector : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 180;

    explicit ChartSelector(QWidget* parent = nullptr);

    void setState(const QString& selectedKey, const QStringList& availableIds);

Q_SIGNALS:
    void chosen(const QString& key);

private:
    QWidget* option(const QString& key, const QString& label, bool available, bool selected);

    QVBoxLayout* m_options;
};

} // namespace qm
