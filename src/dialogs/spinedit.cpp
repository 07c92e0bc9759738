#include "dialogs/spinedit.h"

#include <QLineEdit>
#include <QRegularExpression>

#include <algorithm>

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    // Typing is never corrected on the fly; the range applies when the value is taken.
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    SetValue(0);
}

void TSpinEdit::SetRange(int minValue, int maxValue)
{
    m_minValue = minValue;
    m_maxValue = std::max(minValue, maxValue);
    SetValue(Value());
}

void TSpinEdit::SetMaxLength(int length)
{
    lineEdit()->setMaxLength(length);
}

int TSpinEdit::clamp(qint64 value) const
{
    return int(std::clamp<qint64>(value, m_minValue, m_maxValue));
}

int TSpinEdit::Value() const
{
    bool ok = false;
    const qint64 value = lineEdit()->text().trimmed().toLongLong(&ok);
    return ok ? clamp(value) : m_minValue;
}

void TSpinEdit::SetValue(int value)
{
    SetText(QString::number(clamp(value)));
}

QString TSpinEdit::Text() const
{
    return lineEdit()->text();
}

void TSpinEdit::SetText(const QString& text)
{
    lineEdit()->setText(text);
    update(); // the arrows' enabled state follows the value
}

void TSpinEdit::stepBy(int steps)
{
    SetValue(clamp(qint64(Value()) + qint64(steps) * m_increment));
    selectAll();
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const
{
    const int value = Value();
    StepEnabled enabled = StepNone;
    if (value < m_maxValue)
        enabled |= StepUpEnabled;
    if (value > m_minValue)
        enabled |= StepDownEnabled;
    return enabled;
}

QValidator::State TSpinEdit::validate(QString& input, int&) const
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]*$"));
    return number.match(input).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
}

void TSpinEdit::focusOutEvent(QFocusEvent* event)
{
    bool ok = false;
    const qint64 typed = lineEdit()->text().trimmed().toLongLong(&ok);
    if (ok && clamp(typed) != typed)
        SetValue(clamp(typed));
    QAbstractSpinBox::focusOutEvent(event);
}
