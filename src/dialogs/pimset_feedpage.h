// The page "ﾌｨｰﾄﾞ": the news feeds whose headlines the ticker may show. A list of their
// addresses (one a row, with what the last fetch of each gave), the minutes between fetches,
// the headlines taken from each feed, whether each starts with the feed's title, and what the
// ticker shows: the message file, the feeds or both. An address is checked when it is entered
// and refused at once with the reason; the values are written when the dialog closes, and only
// those that changed, so closing the dialog without touching the page writes nothing.
#pragma once

#include "feeds/feedservice.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TSpinEdit;

class SettingsFeedPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsFeedPage(QTabWidget* tabs);

    // The columns of ListViewFeeds.
    enum Column { AddressColumn = 0, StatusColumn = 1 };

    QGroupBox* GroupBoxFeedUrl = nullptr;
    QLineEdit* EditFeedUrl = nullptr;
    QPushButton* BitBtnFeedAdd = nullptr;
    QTreeWidget* ListViewFeeds = nullptr;
    QPushButton* BitBtnFeedEdit = nullptr;
    QPushButton* BitBtnFeedDel = nullptr;
    QGroupBox* GroupBoxFeedMin = nullptr;
    TSpinEdit* SpinEditFeedMin = nullptr;
    QLabel* LabelFeedMin = nullptr;
    QGroupBox* GroupBoxFeedItems = nullptr;
    TSpinEdit* SpinEditFeedItems = nullptr;
    QLabel* LabelFeedItems = nullptr;
    QCheckBox* CheckBoxFeedTitle = nullptr;
    QGroupBox* GroupBoxMsgSrc = nullptr;
    QRadioButton* RadioBtnSrcFile = nullptr;
    QRadioButton* RadioBtnSrcFeeds = nullptr;
    QRadioButton* RadioBtnSrcBoth = nullptr;

    // The page filled from the INI file, and written back to it (what changed).
    void ShowFeeds();
    void SaveFeeds();
    // What the feeds' last fetches gave, into the status column; kept for rows added later.
    void ShowStatuses(const QList<FeedStatus>& statuses);
    // The addresses in the list, in order, as they are stored (with a password where the user
    // gave one).
    QStringList FeedAddresses() const;

    // Handlers of the page's controls.
    void BitBtnFeedAddClick(QObject* Sender);
    void BitBtnFeedEditClick(QObject* Sender);
    void BitBtnFeedDelClick(QObject* Sender);
    void ListViewFeedsChange(QObject* Sender);

private:
    void MakeAddressList();
    void MakeOptions();
    // The field's text as an address to store, or an error thrown with the reason.
    QString EnteredAddress(const QString& replacing) const;
    QTreeWidgetItem* AddRow(const QString& address);
    void ShowRowStatus(QTreeWidgetItem* row) const;
    int CheckedSource() const;

    QList<FeedStatus> m_statuses;
};
