#include "widgets/accessibleticker.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

// Marks the panels that take the ticker's interface (the factory sees plain QWidgets).
constexpr char TickerPanelProperty[] = "pimmsgTickerPanel";

class TickerPanelAccessible : public QAccessibleWidget {
public:
    explicit TickerPanelAccessible(QWidget* panel)
        : QAccessibleWidget(panel, QAccessible::StatusBar)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // Readers that ask for a value rather than a name hear the line too.
        if (t == QAccessible::Value)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }

    // The labels on the panel are drawn text that the name already holds.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

QAccessibleInterface* tickerFactory(const QString&, QObject* object)
{
    if (object && object->isWidgetType() && object->property(TickerPanelProperty).toBool())
        return new TickerPanelAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

namespace AccessibleTicker {

void Install(QWidget* panel)
{
    static const bool installed = [] {
        QAccessible::installFactory(tickerFactory);
        return true;
    }();
    Q_UNUSED(installed);
    panel->setProperty(TickerPanelProperty, true);
}

QString SpokenLine(const QString& shown)
{
    QString spoken;
    spoken.reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i) == u'&' && ++i == shown.size())
            break;
        spoken.append(shown.at(i));
    }
    return spoken;
}

void SetLine(QWidget* panel, const QString& line)
{
    if (panel->accessibleName() == line)
        return;
    // Sends the name change that readers hear.
    panel->setAccessibleName(line);
}

} // namespace AccessibleTicker
