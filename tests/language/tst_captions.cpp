// Every caption of every form fits its designed control in both languages, at the form's font,
// without pushing a control over a neighbour; and within each form no two captions share an
// accelerator. The forms are made in each language as the program makes them.
#include "../window/pimmain_fixture.h"
#include "dialogs/fontchooser.h"
#include "dialogs/pimabout.h"
#include "dialogs/pimset.h"
#include "language/interfacelanguage.h"
#include "window/pimmain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// The text as drawn: "&&" is one ampersand, a single "&" marks the accelerator and is not drawn.
QString drawnText(const QString& caption)
{
    QString drawn;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        drawn += caption.at(i);
    }
    return drawn;
}

// The accelerator letter of a caption, upper case; null when it has none.
QChar acceleratorOf(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) != QLatin1Char('&'))
            return caption.at(i + 1).toUpper();
        ++i;
    }
    return {};
}

QString nameOf(const QObject* object)
{
    const QString name = object->objectName();
    return name.isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : name;
}

// One caption that does not fit, told so that the control can be found.
QString misfit(const QWidget* control, const QString& text, int needed, int room)
{
    return QStringLiteral("%1 \"%2\": needs %3 px, has %4")
        .arg(nameOf(control), text)
        .arg(needed)
        .arg(room);
}

// The width of the caption's ink from the pen's start: what is cut when the room is smaller (a
// glyph's blank side bearing may stick out).
int inkWidth(const QFontMetrics& metrics, const QString& text)
{
    return text.isEmpty() ? 0 : metrics.tightBoundingRect(text).right() + 1;
}

int advance(const QWidget* control, const QString& caption)
{
    return inkWidth(control->fontMetrics(), drawnText(caption));
}

void checkButton(const QAbstractButton* button, QStringList& faults)
{
    if (button->text().isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    int room = button->width() - 4;
    if (qobject_cast<const QCheckBox*>(button))
        room
            = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button).width();
    else if (qobject_cast<const QRadioButton*>(button))
        room = button->style()
                   ->subElementRect(QStyle::SE_RadioButtonContents, &option, button)
                   .width();
    else if (qobject_cast<const QPushButton*>(button)) {
        room = button->style()
                   ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                   .width();
        if (!button->icon().isNull())
            room -= button->iconSize().width() + 4;
    }
    if (const int needed = advance(button, button->text()); needed > room)
        faults += misfit(button, button->text(), needed, room);
}

void checkLabel(const QLabel* label, QStringList& faults)
{
    if (label->text().isEmpty())
        return;
    const QRect room = label->contentsRect();
    if (Qt::mightBeRichText(label->text()) && label->textFormat() != Qt::PlainText) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setHtml(label->text());
        if (label->wordWrap())
            document.setTextWidth(room.width());
        const QSizeF needed = document.size();
        if (needed.width() > room.width() + 1 || needed.height() > room.height() + 1)
            faults += misfit(label, label->text(), qCeil(needed.width()), room.width());
        return;
    }
    const QString text = label->buddy() ? drawnText(label->text()) : label->text();
    if (label->wordWrap()) {
        const int needed
            = label->fontMetrics()
                  .boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text)
                  .height();
        if (needed > room.height())
            faults += misfit(label, text, needed, room.height()) + QStringLiteral(" (height)");
        return;
    }
    int needed = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        needed = qMax(needed, inkWidth(label->fontMetrics(), line));
    if (needed > room.width())
        faults += misfit(label, text, needed, room.width());
}

void checkGroupBox(const QGroupBox* box, QStringList& faults)
{
    if (box->title().isEmpty())
        return;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect label
        = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    // The style makes the title's rectangle as wide as its text.
    if (!box->rect().contains(label))
        faults += misfit(box, box->title(), label.right() + 1, box->width());
}

void checkComboBox(const QComboBox* combo, QStringList& faults)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const int room
        = combo->style()
              ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
              .width();
    for (int i = 0; i < combo->count(); ++i) {
        if (const int needed = advance(combo, combo->itemText(i)); needed > room)
            faults += misfit(combo, combo->itemText(i), needed, room);
    }
}

void checkTabs(const QTabWidget* tabs, QStringList& faults)
{
    // The bar's own wish: all its tabs side by side, without scroll buttons.
    const int needed = tabs->tabBar()->sizeHint().width();
    if (needed > tabs->width())
        faults += misfit(tabs, QStringLiteral("(all tabs)"), needed, tabs->width());
}

void checkHeader(const QTreeWidget* list, QStringList& faults)
{
    const QHeaderView* header = list->header();
    const int margins = 2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int i = 0; i < list->columnCount(); ++i) {
        const QString text = list->headerItem()->text(i);
        // The last section stretches to the list's edge; its designed room is what remains.
        const int room = header->sectionSize(i);
        if (const int needed = header->fontMetrics().horizontalAdvance(text) + margins;
            needed > room)
            faults += misfit(list, text, needed, room);
    }
}

// Every captioned control below `root`, checked against its own rectangle, and that rectangle
// against its parent's.
QStringList captionFaults(const QWidget* root)
{
    QStringList faults;
    for (const QWidget* control : root->findChildren<QWidget*>()) {
        if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            checkButton(button, faults);
        else if (const auto* label = qobject_cast<const QLabel*>(control))
            checkLabel(label, faults);
        else if (const auto* box = qobject_cast<const QGroupBox*>(control))
            checkGroupBox(box, faults);
        else if (const auto* combo = qobject_cast<const QComboBox*>(control))
            checkComboBox(combo, faults);
        else if (const auto* tabs = qobject_cast<const QTabWidget*>(control))
            checkTabs(tabs, faults);
        else if (const auto* list = qobject_cast<const QTreeWidget*>(control))
            checkHeader(list, faults);
        else
            continue;
        const QWidget* parent = control->parentWidget();
        if (parent && !control->isWindow() && !parent->rect().contains(control->geometry()))
            faults += QStringLiteral("%1 reaches outside %2").arg(nameOf(control), nameOf(parent));
    }
    return faults;
}

// The pairs of sibling controls whose rectangles overlap, by their places among the form's
// widgets (the same in both languages: the forms are made alike).
QSet<QString> overlappingPairs(const QWidget* root)
{
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    QSet<QString> pairs;
    for (qsizetype i = 0; i < all.size(); ++i) {
        for (qsizetype j = i + 1; j < all.size(); ++j) {
            if (all[i]->parentWidget() == all[j]->parentWidget() && !all[i]->isWindow()
                && !all[j]->isWindow() && all[i]->geometry().intersects(all[j]->geometry()))
                pairs.insert(QStringLiteral("%1 (%2) and %3 (%4)")
                                 .arg(nameOf(all[i]))
                                 .arg(i)
                                 .arg(nameOf(all[j]))
                                 .arg(j));
        }
    }
    return pairs;
}

// The captions of a form that own an accelerator, as the user reaches them together.
using CaptionList = QList<QPair<QString, QString>>; // control, caption

void addCaptions(const QWidget* root, CaptionList& captions, const QWidget* skipped = nullptr)
{
    for (const QWidget* control : root->findChildren<QWidget*>()) {
        if (skipped && (control == skipped || skipped->isAncestorOf(control)))
            continue;
        if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            captions.append({nameOf(button), button->text()});
        else if (const auto* label = qobject_cast<const QLabel*>(control); label && label->buddy())
            captions.append({nameOf(label), label->text()});
        else if (const auto* box = qobject_cast<const QGroupBox*>(control))
            captions.append({nameOf(box), box->title()});
    }
}

QStringList repeatedAccelerators(const CaptionList& captions)
{
    QHash<QChar, QString> owners;
    QStringList repeated;
    for (const auto& [control, caption] : captions) {
        const QChar letter = acceleratorOf(caption);
        if (letter.isNull())
            continue;
        if (owners.contains(letter))
            repeated += QStringLiteral("&%1: %2 and %3 \"%4\"")
                            .arg(letter)
                            .arg(owners[letter], control, caption);
        else
            owners.insert(letter, QStringLiteral("%1 \"%2\"").arg(control, caption));
    }
    return repeated;
}

// One form of the program, made in the language in force; `root` is what its user sees at once.
struct Form {
    std::function<QWidget*()> root;
    std::function<CaptionList()> captions;
};

QWidget* settingsPage(int index)
{
    FormPimSet->PageControl1->setCurrentIndex(index);
    return FormPimSet->PageControl1->widget(index);
}

CaptionList settingsPageCaptions(int index)
{
    CaptionList captions;
    addCaptions(settingsPage(index), captions);
    addCaptions(FormPimSet, captions, FormPimSet->PageControl1);
    return captions;
}

CaptionList menuCaptions()
{
    CaptionList captions;
    for (const QAction* item : FormPimMain->PopupMenu1->actions()) {
        if (!item->isSeparator())
            captions.append({item->objectName(), item->text()});
    }
    return captions;
}

// Each test makes the forms anew in its language, as a start of the program does.
struct Forms {
    explicit Forms(InterfaceLanguage language)
    {
        UseInterfaceLanguage(language);
        PimMainTesting::createForms();
        AboutBox = new TAboutBox;
        chooser = std::make_unique<TFontChooser>();
        chooser->show();
        QVERIFY(QTest::qWaitForWindowExposed(chooser.get()));
    }
    ~Forms()
    {
        chooser.reset();
        delete AboutBox;
        PimMainTesting::destroyForms();
        UseInterfaceLanguage(InterfaceLanguage::Japanese);
    }
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    std::unique_ptr<TFontChooser> chooser;
};

Form formNamed(const QString& name, const Forms& forms)
{
    if (name == QLatin1String("main window"))
        return {[] { return static_cast<QWidget*>(FormPimMain); },
                [] {
                    CaptionList captions;
                    addCaptions(FormPimMain, captions);
                    return captions;
                }};
    if (name == QLatin1String("popup menu"))
        return {[] { return static_cast<QWidget*>(FormPimMain->PopupMenu1); }, menuCaptions};
    if (name == QLatin1String("settings dialog"))
        return {[] { return static_cast<QWidget*>(FormPimSet); },
                [] {
                    CaptionList captions;
                    addCaptions(FormPimSet, captions, FormPimSet->PageControl1);
                    return captions;
                }};
    if (name.startsWith(QLatin1String("settings page "))) {
        const int index = name.mid(14).toInt() - 1;
        return {[index] { return settingsPage(index); },
                [index] {
                    return settingsPageCaptions(index);
                }};
    }
    if (name == QLatin1String("About box"))
        return {[] { return static_cast<QWidget*>(AboutBox); },
                [] {
                    CaptionList captions;
                    addCaptions(AboutBox, captions);
                    return captions;
                }};
    QWidget* chooser = forms.chooser.get();
    return {[chooser] { return chooser; },
            [chooser] {
                CaptionList captions;
                addCaptions(chooser, captions);
                return captions;
            }};
}

const QStringList FormNames = {
    QStringLiteral("main window"),     QStringLiteral("popup menu"),
    QStringLiteral("settings dialog"), QStringLiteral("settings page 1"),
    QStringLiteral("settings page 2"), QStringLiteral("settings page 3"),
    QStringLiteral("settings page 4"), QStringLiteral("settings page 5"),
    QStringLiteral("settings page 6"), QStringLiteral("About box"),
    QStringLiteral("font chooser"),
};

void addFormRows()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("form");
    for (const auto& [language, tag] : {std::pair {InterfaceLanguage::Japanese, "Japanese"},
                                        std::pair {InterfaceLanguage::English, "English"}}) {
        for (const QString& form : FormNames)
            QTest::addRow("%s %s", tag, qPrintable(form)) << int(language) << form;
    }
}

} // namespace

class TstCaptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(UseInterfaceLanguage(InterfaceLanguage::English)); }
    void cleanupTestCase() { UseInterfaceLanguage(InterfaceLanguage::Japanese); }

    void captionsFit_data() { addFormRows(); }
    void captionsFit();
    void noNewOverlap_data();
    void noNewOverlap();
    void acceleratorsUnique_data() { addFormRows(); }
    void acceleratorsUnique();
    void englishIsEnglish();
};

void TstCaptions::captionsFit()
{
    QFETCH(int, language);
    QFETCH(QString, form);
    const Forms forms {InterfaceLanguage(language)};
    const QStringList faults = captionFaults(formNamed(form, forms).root());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
}

void TstCaptions::noNewOverlap_data()
{
    QTest::addColumn<QString>("form");
    for (const QString& form : FormNames)
        QTest::newRow(qPrintable(form)) << form;
}

// English may not make two controls overlap that the design keeps apart.
void TstCaptions::noNewOverlap()
{
    QFETCH(QString, form);
    QSet<QString> designed;
    {
        const Forms japanese(InterfaceLanguage::Japanese);
        designed = overlappingPairs(formNamed(form, japanese).root());
    }
    const Forms english(InterfaceLanguage::English);
    const QSet<QString> added = overlappingPairs(formNamed(form, english).root()) - designed;
    QVERIFY2(added.isEmpty(),
             qPrintable(QStringList(added.begin(), added.end()).join(QStringLiteral("\n"))));
}

void TstCaptions::acceleratorsUnique()
{
    QFETCH(int, language);
    QFETCH(QString, form);
    const Forms forms {InterfaceLanguage(language)};
    const QStringList repeated = repeatedAccelerators(formNamed(form, forms).captions());
    QVERIFY2(repeated.isEmpty(), qPrintable(repeated.join(QStringLiteral("\n"))));
}

// The catalogue is in force: the forms speak English, with an accelerator wherever the
// Japanese caption has one.
void TstCaptions::englishIsEnglish()
{
    // The titles of the windows that have one of their own, then each form's captions.
    const auto titles = [](const Forms& forms) {
        return QStringList {FormPimSet->windowTitle(), AboutBox->windowTitle(),
                            forms.chooser->windowTitle()};
    };
    QList<CaptionList> japanese;
    QStringList japaneseTitles;
    {
        const Forms forms(InterfaceLanguage::Japanese);
        japaneseTitles = titles(forms);
        for (const QString& form : FormNames)
            japanese.append(formNamed(form, forms).captions());
    }
    const Forms forms(InterfaceLanguage::English);
    QStringList faults;
    const QStringList englishTitles = titles(forms);
    for (qsizetype i = 0; i < englishTitles.size(); ++i) {
        if (englishTitles[i] == japaneseTitles[i])
            faults += QStringLiteral("untranslated title \"%1\"").arg(japaneseTitles[i]);
    }
    for (qsizetype i = 0; i < FormNames.size(); ++i) {
        const CaptionList english = formNamed(FormNames[i], forms).captions();
        QCOMPARE(english.size(), japanese[i].size());
        for (qsizetype j = 0; j < english.size(); ++j) {
            const QString& designed = japanese[i][j].second;
            const QString& shown = english[j].second;
            const bool hasJapanese = std::any_of(designed.begin(), designed.end(),
                                                 [](QChar c) { return c.unicode() >= 0x3000; });
            if (hasJapanese && shown == designed)
                faults += QStringLiteral("%1: untranslated \"%2\"").arg(english[j].first, designed);
            if (acceleratorOf(designed).isNull() != acceleratorOf(shown).isNull())
                faults += QStringLiteral("%1: \"%2\" and \"%3\" differ in having an accelerator")
                              .arg(english[j].first, designed, shown);
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n"))));
}

QTEST_MAIN(TstCaptions)
#include "tst_captions.moc"
