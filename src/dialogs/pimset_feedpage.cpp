#include "dialogs/pimset_feedpage.h"

#include "dialogs/pimset_controls.h"
#include "dialogs/spinedit.h"
#include "feeds/feedaddress.h"
#include "settings/inisettings.h"
#include "types/errors.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>

namespace {

// The row's whole address, password included, beside the one it shows.
constexpr int AddressRole = Qt::UserRole;

QString shownAddress(const QString& address)
{
    return ShownFeedAddress(QUrl(address));
}

// A password that a server's answer repeats is not shown either.
QString withoutPassword(QString text, const QString& address)
{
    const QString password = QUrl(address).password();
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("***"));
    return text;
}

QString statusText(const FeedStatus& status)
{
    if (!status.lastFetch.isValid())
        return status.state;
    const QString time = status.lastFetch.toLocalTime().toString(QStringLiteral("MM/dd hh:mm"));
    return status.state.isEmpty() ? time : time + QLatin1Char(' ') + status.state;
}

} // namespace

SettingsFeedPage::SettingsFeedPage(QTabWidget* tabs)
{
    tabs->addTab(this, tr("ﾌｨｰﾄﾞ"));
    MakeAddressList();
    MakeOptions();
    ListViewFeedsChange(ListViewFeeds);
}

// Above, as on the page "ﾒｯｾｰｼﾞの編集": the field and its button on the group box's first row,
// the list below the field with its buttons beside it.
void SettingsFeedPage::MakeAddressList()
{
    GroupBoxFeedUrl = makeGroupBox(tr("ﾌｨｰﾄﾞのｱﾄﾞﾚｽ"), this, QRect(2, 0, 505, 178));
    EditFeedUrl = place(new QLineEdit(GroupBoxFeedUrl), QRect(6, 24, 394, 25));
    EditFeedUrl->setPlaceholderText(QStringLiteral("https://..."));
    BitBtnFeedAdd = makeButton(tr("追加(&D)"), GroupBoxFeedUrl, QRect(404, 21, 96, 30));
    ListViewFeeds = place(new QTreeWidget(GroupBoxFeedUrl), QRect(6, 55, 394, 115));
    ListViewFeeds->setColumnCount(2);
    ListViewFeeds->setHeaderLabels({tr("ｱﾄﾞﾚｽ"), tr("状態")});
    ListViewFeeds->setRootIsDecorated(false);
    ListViewFeeds->setUniformRowHeights(true);
    ListViewFeeds->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewFeeds->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewFeeds->header()->setStretchLastSection(true);
    ListViewFeeds->setColumnWidth(AddressColumn, 180);
    BitBtnFeedEdit = makeButton(tr("変更(&E)"), GroupBoxFeedUrl, QRect(404, 55, 96, 30));
    BitBtnFeedDel = makeButton(tr("削除(&X)"), GroupBoxFeedUrl, QRect(404, 89, 96, 30));

    onClick(BitBtnFeedAdd, this, &SettingsFeedPage::BitBtnFeedAddClick);
    onClick(BitBtnFeedEdit, this, &SettingsFeedPage::BitBtnFeedEditClick);
    onClick(BitBtnFeedDel, this, &SettingsFeedPage::BitBtnFeedDelClick);
    // Enter in the field adds what it holds.
    connect(EditFeedUrl, &QLineEdit::returnPressed, this,
            [this] { guarded(this, &SettingsFeedPage::BitBtnFeedAddClick, EditFeedUrl); });
    connect(ListViewFeeds, &QTreeWidget::itemSelectionChanged, this,
            [this] { guarded(this, &SettingsFeedPage::ListViewFeedsChange, ListViewFeeds); });
}

// Below, as on the page "ｽｸﾛｰﾙの速度": a group box for each number with its unit beside it.
void SettingsFeedPage::MakeOptions()
{
    GroupBoxFeedMin = makeGroupBox(tr("取得間隔の設定"), this, QRect(2, 184, 160, 65));
    SpinEditFeedMin = makeSpinEdit(GroupBoxFeedMin, 5, 1440, 5, 4);
    LabelFeedMin = place(new QLabel(tr("分"), GroupBoxFeedMin), QRect(87, 31, 36, 17));
    GroupBoxFeedItems = makeGroupBox(tr("記事数の設定"), this, QRect(168, 184, 160, 65));
    SpinEditFeedItems = makeSpinEdit(GroupBoxFeedItems, 1, 200, 1, 3);
    LabelFeedItems = place(new QLabel(tr("件/ﾌｨｰﾄﾞ"), GroupBoxFeedItems), QRect(87, 31, 68, 17));
    CheckBoxFeedTitle
        = place(new QCheckBox(tr("行頭に[ﾌｨｰﾄﾞ名]を付ける(&T)"), this), QRect(8, 260, 320, 17));

    GroupBoxMsgSrc = makeGroupBox(tr("表示するﾒｯｾｰｼﾞ"), this, QRect(334, 184, 173, 97));
    RadioBtnSrcFile
        = place(new QRadioButton(tr("ﾒｯｾｰｼﾞﾌｧｲﾙ(&M)"), GroupBoxMsgSrc), QRect(8, 22, 157, 19));
    RadioBtnSrcFeeds
        = place(new QRadioButton(tr("ﾌｨｰﾄﾞ(&F)"), GroupBoxMsgSrc), QRect(8, 46, 157, 19));
    RadioBtnSrcBoth
        = place(new QRadioButton(tr("ﾌｧｲﾙとﾌｨｰﾄﾞ(&B)"), GroupBoxMsgSrc), QRect(8, 70, 157, 19));
    RadioBtnSrcFile->setChecked(true);
}

void SettingsFeedPage::ShowFeeds()
{
    ListViewFeeds->clear();
    for (const QString& address : ReadFEEDURLS())
        AddRow(address);
    EditFeedUrl->clear();
    SpinEditFeedMin->SetValue(ReadFEEDMIN());
    SpinEditFeedItems->SetValue(ReadFEEDITEMS());
    CheckBoxFeedTitle->setChecked(ReadFEEDTITLE() == 1);
    QRadioButton* const sources[] = {RadioBtnSrcFile, RadioBtnSrcFeeds, RadioBtnSrcBoth};
    sources[ReadMSGSRC()]->setChecked(true);
    ListViewFeedsChange(ListViewFeeds);
}

void SettingsFeedPage::SaveFeeds()
{
    const QStringList addresses = FeedAddresses();
    if (addresses != ReadFEEDURLS())
        WriteFEEDURLS(addresses);
    if (SpinEditFeedMin->Value() != ReadFEEDMIN())
        WriteFEEDMIN(SpinEditFeedMin->Value());
    if (SpinEditFeedItems->Value() != ReadFEEDITEMS())
        WriteFEEDITEMS(SpinEditFeedItems->Value());
    const int title = CheckBoxFeedTitle->isChecked() ? 1 : 0;
    if (title != (ReadFEEDTITLE() == 1 ? 1 : 0))
        WriteFEEDTITLE(title);
    if (CheckedSource() != ReadMSGSRC())
        WriteMSGSRC(CheckedSource());
}

int SettingsFeedPage::CheckedSource() const
{
    if (RadioBtnSrcFeeds->isChecked())
        return 1;
    if (RadioBtnSrcBoth->isChecked())
        return 2;
    return 0;
}

QStringList SettingsFeedPage::FeedAddresses() const
{
    QStringList addresses;
    for (int i = 0; i < ListViewFeeds->topLevelItemCount(); ++i)
        addresses.append(
            ListViewFeeds->topLevelItem(i)->data(AddressColumn, AddressRole).toString());
    return addresses;
}

void SettingsFeedPage::ShowStatuses(const QList<FeedStatus>& statuses)
{
    m_statuses = statuses;
    for (int i = 0; i < ListViewFeeds->topLevelItemCount(); ++i)
        ShowRowStatus(ListViewFeeds->topLevelItem(i));
}

void SettingsFeedPage::ShowRowStatus(QTreeWidgetItem* row) const
{
    const QString address = row->data(AddressColumn, AddressRole).toString();
    const QString shown = shownAddress(address);
    QString text;
    bool failing = false;
    for (const FeedStatus& status : m_statuses) {
        if (status.address == shown) {
            text = withoutPassword(statusText(status), address);
            failing = status.failing;
            break;
        }
    }
    row->setText(StatusColumn, text);
    row->setToolTip(StatusColumn, text);
    row->setForeground(StatusColumn, failing ? QBrush(Qt::red) : QBrush());
}

QTreeWidgetItem* SettingsFeedPage::AddRow(const QString& address)
{
    auto* row = new QTreeWidgetItem(ListViewFeeds);
    row->setData(AddressColumn, AddressRole, address);
    row->setText(AddressColumn, shownAddress(address));
    row->setToolTip(AddressColumn, shownAddress(address));
    ShowRowStatus(row);
    return row;
}

// The field's address as it is kept: encoded, so that the INI file holds it in ASCII. Editing
// a row shows its address without the password; given back with the same user name and no
// password, it keeps the row's password, but only for the same scheme, host and port: never
// sent in the clear or to another server.
QString SettingsFeedPage::EnteredAddress(const QString& replacing) const
{
    const QString text = EditFeedUrl->text().trimmed();
    QUrl address(text);
    // An address as a browser shows it (Japanese in its path) is checked as it is sent: encoded.
    // A blank inside is never encoded away: it is refused by name.
    const QString encoded = QString::fromLatin1(address.toEncoded());
    const bool blank = std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
    const QString fault = FeedAddressFault(blank || encoded.isEmpty() ? text : encoded);
    if (!fault.isEmpty())
        throw PimError(tr("ﾌｨｰﾄﾞのｱﾄﾞﾚｽにできません: %1").arg(fault));
    if (!replacing.isEmpty()) {
        const QUrl old(replacing);
        if (address.password().isEmpty() && !old.password().isEmpty()
            && address.userName() == old.userName() && address.scheme() == old.scheme()
            && address.host() == old.host() && address.port() == old.port())
            address.setPassword(old.password());
    }
    QString stored = QString::fromLatin1(address.toEncoded());
    for (int i = 0; i < ListViewFeeds->topLevelItemCount(); ++i) {
        const QString other
            = ListViewFeeds->topLevelItem(i)->data(AddressColumn, AddressRole).toString();
        if (other == stored && other != replacing)
            throw PimError(tr("このﾌｨｰﾄﾞはすでにあります: %1").arg(shownAddress(stored)));
    }
    return stored;
}

void SettingsFeedPage::BitBtnFeedAddClick(QObject*)
{
    if (EditFeedUrl->text().trimmed().isEmpty())
        return;
    // The field is free for the next address; no row is chosen until the user chooses one.
    ListViewFeeds->scrollToItem(AddRow(EnteredAddress(QString())));
    ListViewFeeds->clearSelection();
    EditFeedUrl->clear();
}

void SettingsFeedPage::BitBtnFeedEditClick(QObject*)
{
    QTreeWidgetItem* row = ListViewFeeds->currentItem();
    if (!row || EditFeedUrl->text().trimmed().isEmpty())
        return;
    const QString address = EnteredAddress(row->data(AddressColumn, AddressRole).toString());
    row->setData(AddressColumn, AddressRole, address);
    row->setText(AddressColumn, shownAddress(address));
    row->setToolTip(AddressColumn, shownAddress(address));
    ShowRowStatus(row);
}

void SettingsFeedPage::BitBtnFeedDelClick(QObject*)
{
    delete ListViewFeeds->currentItem();
    ListViewFeedsChange(ListViewFeeds);
}

// A chosen row is shown in the field (without its password) for editing.
void SettingsFeedPage::ListViewFeedsChange(QObject*)
{
    const QList<QTreeWidgetItem*> chosen = ListViewFeeds->selectedItems();
    BitBtnFeedEdit->setEnabled(!chosen.isEmpty());
    BitBtnFeedDel->setEnabled(!chosen.isEmpty());
    if (!chosen.isEmpty())
        EditFeedUrl->setText(chosen.first()->text(AddressColumn));
}
