// TSpinEdit: an integer field with up and down arrows that step by Increment. Its text is
// free while the user types (digits and a sign, at most MaxLength characters), but the value
// it gives is always within MinValue..MaxValue: a number outside the range reads as the
// nearest bound and a text that is no number reads as MinValue. Leaving the field pulls an
// out-of-range number into the range.
#pragma once

#include <QAbstractSpinBox>

class TSpinEdit : public QAbstractSpinBox {
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    int MinValue() const { return m_minValue; }
    int MaxValue() const { return m_maxValue; }
    int Increment() const { return m_increment; }
    void SetRange(int minValue, int maxValue);
    void SetIncrement(int increment) { m_increment = increment; }
    void SetMaxLength(int length);

    int Value() const;
    void SetValue(int value); // clamped into the range
    QString Text() const;
    void SetText(const QString& text); // as the user would type it, unchecked

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int clamp(qint64 value) const;

    int m_minValue = 0;
    int m_maxValue = 100;
    int m_increment = 1;
};
