// The settings store: the INI path and where it goes when the executable's folder is read-only,
// the integer reading rules, every reader's key and default,
// the message font and the shadow lettering, and the refused write.
#include "settings/inisettings.h"

#include "platform/filename.h"
#include "platform/profile.h"
#include "types/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(std::optional<std::int32_t>)
Q_DECLARE_METATYPE(IniPlace)

namespace {

using IntReader = std::int32_t (*)();
using IntWriter = void (*)(std::int32_t);

QByteArray iniContent()
{
    QFile file(IniFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void setRaw(const QByteArray& key, const QByteArray& value)
{
    QVERIFY(WritePrivateProfileString("Pimmsg", key, value, IniFileName()));
}

// The keys of section Pimmsg in the order in which they stand in the file.
QList<QByteArray> keysInFile()
{
    QList<QByteArray> keys;
    for (const QByteArray& line : iniContent().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            keys.append(line.left(equals));
    }
    return keys;
}

QByteArray raw(const char* key)
{
    return GetPrivateProfileString("Pimmsg", key, "missing", IniFileName());
}

} // namespace

class TestIniSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void iniFileNameIsBesideTheExecutable();
    void setIniFileNameMovesEveryReadAndWrite();
    void iniFileNameFor_data();
    void iniFileNameFor();
    void chooseIniLocation_data();
    void chooseIniLocation();
    void locationKeepsTheFolderBytes_data();
    void locationKeepsTheFolderBytes();
    void firstWriteMakesTheUserFolder();
    void unwritableUserFolder();
    void userFolderNotTheUsersOwn_data();
    void userFolderNotTheUsersOwn();
    void parseIniInt_data();
    void parseIniInt();
    void integerReaders_data();
    void integerReaders();
    void boundedReaders_data();
    void boundedReaders();
    void feedAddresses_data();
    void feedAddresses();
    void feedAddressesWritten();
    void passwordKeepsTheFileFromOthers_data();
    void passwordKeepsTheFileFromOthers();
    void stringReader();
    void systemColourNotations_data();
    void systemColourNotations();
    void fontWithoutIni();
    void fontRoundTrip_data();
    void fontRoundTrip();
    void loadMsgFont_data();
    void loadMsgFont();
    void saveMsgFontWritesNineKeysInOrder();
    void load3DLabel_data();
    void load3DLabel();
    void save3DLabel();
    void refusedWrite();

private:
    void removeIni();
};

void TestIniSettings::removeIni()
{
    QFile::remove(IniFileName());
    QDir().rmdir(IniFileName()); // left by the refused-write test
}

void TestIniSettings::init()
{
    removeIni();
}
void TestIniSettings::cleanup()
{
    removeIni();
}

void TestIniSettings::iniFileNameIsBesideTheExecutable()
{
    // The program's own choice, without the temporary file every test is given.
    const QString temporary = IniFileName();
    SetIniFileName(QString());
    const QString chosen = IniFileName();
    SetIniFileName(temporary);
    QCOMPARE(chosen,
             QCoreApplication::applicationDirPath() + QStringLiteral("/tst_inisettings.INI"));
}

void TestIniSettings::setIniFileNameMovesEveryReadAndWrite()
{
    const QString first = IniFileName();
    QVERIFY(!first.startsWith(QCoreApplication::applicationDirPath() + QLatin1Char('/')));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString second = folder.filePath(QStringLiteral("elsewhere.INI"));

    WriteSCRMODE(3);
    SetIniFileName(second);
    const std::int32_t unseen = ReadSCRMODE();
    WriteSCRMODE(2);
    SetIniFileName(first);

    QCOMPARE(unseen, 1); // the default: nothing of the first file is read
    QCOMPARE(ReadSCRMODE(), 3);
    QCOMPARE(GetPrivateProfileString("Pimmsg", "SCRMODE", "missing", second), QByteArray("2"));
}

void TestIniSettings::iniFileNameFor_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no extension") << "/opt/bin/pimmsg"
                                  << "/opt/bin/pimmsg.INI";
    QTest::newRow("extension replaced") << "/opt/bin/pimmsg.exe"
                                        << "/opt/bin/pimmsg.INI";
    QTest::newRow("last dot only") << "/opt/pim.tar.gz"
                                   << "/opt/pim.tar.INI";
    QTest::newRow("dot in a folder name") << "/opt/v1.0/pimmsg"
                                          << "/opt/v1.0/pimmsg.INI";
    QTest::newRow("non-ASCII folder") << "/home/ユーザー.名/pimmsg"
                                      << "/home/ユーザー.名/pimmsg.INI";
}

void TestIniSettings::iniFileNameFor()
{
    QFETCH(QString, executable);
    QFETCH(QString, expected);
    QCOMPARE(IniFileNameFor(executable), expected);
}

void TestIniSettings::chooseIniLocation_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("xdgConfigHome");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<IniPlace>("place");
    const QString portable = QStringLiteral("/usr/bin/pimmsg.INI");
    const QString user = QStringLiteral("/home/u/.config/pimmsg/pimmsg.INI");
    QTest::newRow("a file beside a read-only executable is kept")
        << true << false << "/x"
        << "/home/u" << portable << IniPlace::ExistsBesideExecutable;
    QTest::newRow("writable folder, no file yet")
        << false << true << "/x"
        << "/home/u" << portable << IniPlace::FolderWritable;
    QTest::newRow("read-only folder: XDG_CONFIG_HOME")
        << false << false << "/x/cfg"
        << "/home/u"
        << "/x/cfg/pimmsg/pimmsg.INI" << IniPlace::UserConfig;
    QTest::newRow("read-only folder: ~/.config without XDG_CONFIG_HOME")
        << false << false << ""
        << "/home/u" << user << IniPlace::UserConfig;
    QTest::newRow("a relative XDG_CONFIG_HOME is ignored")
        << false << false << "cfg"
        << "/home/u" << user << IniPlace::UserConfig;
    QTest::newRow("trailing slashes") << false << false << "/x/cfg//"
                                      << "/home/u"
                                      << "/x/cfg/pimmsg/pimmsg.INI" << IniPlace::UserConfig;
    QTest::newRow("home with a trailing slash") << false << false << ""
                                                << "/home/u/" << user << IniPlace::UserConfig;
    QTest::newRow("no absolute folder of the user's: the portable file")
        << false << false << "cfg"
        << "" << portable << IniPlace::NoUserFolder;
}

void TestIniSettings::chooseIniLocation()
{
    QFETCH(bool, exists);
    QFETCH(bool, writable);
    QFETCH(QString, xdgConfigHome);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    QFETCH(IniPlace, place);
    const IniLocation location = ChooseIniLocation(QStringLiteral("/usr/bin/pimmsg.INI"), exists,
                                                   writable, xdgConfigHome, home);
    QCOMPARE(location.fileName, expected);
    QCOMPARE(location.place, place);
}

void TestIniSettings::locationKeepsTheFolderBytes_data()
{
    QTest::addColumn<QByteArray>("folder"); // a folder's name as the file system holds it
    QTest::newRow("plain ASCII") << QByteArray("plain");
    QTest::newRow("UTF-8 Japanese") << QByteArray("ユーザー");
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9");
    QTest::newRow("a cut UTF-8 sequence") << QByteArray("\xe3\x81-x");
    QTest::newRow("spaces and quotes") << QByteArray("my \"pim\" 'apps'");
}

// The file beside an executable in a writable folder, and the user's folder from
// XDG_CONFIG_HOME, are the files of those very bytes: written there, read back from there.
void TestIniSettings::locationKeepsTheFolderBytes()
{
    QFETCH(QByteArray, folder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path()) + '/' + folder;
    QCOMPARE(::mkdir(base.constData(), 0755), 0);
    const QByteArray executable = base + "/pimmsg";
    const int fd = ::open(executable.constData(), O_WRONLY | O_CREAT | O_EXCL, 0755);
    QVERIFY(fd >= 0);
    ::close(fd);

    const IniLocation beside = IniLocationFor(DecodeFileName(executable));
    QCOMPARE(beside.place, IniPlace::FolderWritable);
    QCOMPARE(EncodeFileName(beside.fileName), base + "/pimmsg.INI");
    TIniFile(beside.fileName).WriteInteger("Pimmsg", "SCRMODE", 3);
    struct stat st;
    QCOMPARE(::stat((base + "/pimmsg.INI").constData(), &st), 0);
    QCOMPARE(TIniFile(beside.fileName).ReadInteger("Pimmsg", "SCRMODE", 1), 3);
    QCOMPARE(IniLocationFor(DecodeFileName(executable)).place, IniPlace::ExistsBesideExecutable);

    // An executable whose folder is not there cannot keep a file beside it, not even root's.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", base + "/config");
    const IniLocation user = IniLocationFor(QStringLiteral("/nonexistent/pimmsg"));
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
    QCOMPARE(user.place, IniPlace::UserConfig);
    QCOMPARE(EncodeFileName(user.fileName), base + "/config/pimmsg/pimmsg.INI");
    TIniFile(user.fileName).WriteInteger("Pimmsg", "SCRMODE", 4);
    QCOMPARE(::stat((base + "/config/pimmsg/pimmsg.INI").constData(), &st), 0);
    QCOMPARE(TIniFile(user.fileName).ReadInteger("Pimmsg", "SCRMODE", 1), 4);
}

void TestIniSettings::firstWriteMakesTheUserFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::setPermissions(dir.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                      | QFileDevice::ExeOther));
    const QString config = dir.filePath(QStringLiteral("new/.config"));
    const QString fileName
        = ChooseIniLocation(QStringLiteral("/usr/bin/pimmsg.INI"), false, false, config, QString())
              .fileName;
    const TIniFile ini(fileName);
    QCOMPARE(ini.ReadInteger("Pimmsg", "FrmStyle", 7), 7); // reading makes nothing
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("new"))));

    ini.WriteInteger("Pimmsg", "FrmStyle", 0);
    ini.WriteInteger("Pimmsg", "DISPBTN", 1);
    QCOMPARE(ini.ReadInteger("Pimmsg", "FrmStyle", 7), 0);
    QCOMPARE(ini.ReadInteger("Pimmsg", "DISPBTN", 7), 1);
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[Pimmsg]\r\nFrmStyle=0\r\nDISPBTN=1\r\n"));
    // Every folder the write made is the owner's alone; the one that was there is untouched.
    for (const char* folder : {"new", "new/.config", "new/.config/pimmsg"}) {
        struct stat st;
        QVERIFY(
            ::stat(QFile::encodeName(dir.filePath(QString::fromLatin1(folder))).constData(), &st)
            == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
    }
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(dir.path()).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0755));
}

void TestIniSettings::unwritableUserFolder()
{
    // Root may write in any folder; a file where a folder should be refuses everyone.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("config"));
    QFile blocker(config);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    QVERIFY(blocker.write("not a folder\n") > 0);
    blocker.close();
    const QString fileName
        = ChooseIniLocation(QStringLiteral("/usr/bin/pimmsg.INI"), false, false, config, QString())
              .fileName;
    const TIniFile ini(fileName);
    try {
        ini.WriteInteger("Pimmsg", "SCRMODE", 2);
        QFAIL("no exception");
    } catch (const EIniFileError& error) {
        QCOMPARE(error.message(),
                 QString::fromUtf8("%1 に書き込めません: フォルダ %2 を作成できません: %3")
                     .arg(fileName, config + QStringLiteral("/pimmsg"),
                          QString::fromLocal8Bit(std::strerror(ENOTDIR))));
    }
    QCOMPARE(ini.ReadInteger("Pimmsg", "SCRMODE", 1), 1);
    QVERIFY(blocker.open(QIODevice::ReadOnly));
    QCOMPARE(blocker.readAll(), QByteArray("not a folder\n")); // nothing lost
}

void TestIniSettings::userFolderNotTheUsersOwn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal"); // empty: written
    QTest::newRow("the user's own private folder") << "private" << QString();
    QTest::newRow("the user's own link to a private folder of theirs") << "own link" << QString();
    QTest::newRow("another user's folder")
        << "other's" << QString::fromUtf8("他のユーザーのものです");
    QTest::newRow("a folder that anyone may write")
        << "open" << QString::fromUtf8("他のユーザーも書き込めます");
    // What a Debian user's umask (002, with a group of their own) makes of a mkdir.
    QTest::newRow("the user's own folder that its group may write") << "group" << QString();
    QTest::newRow("another user's link in the folder's place")
        << "other's link" << QString::fromUtf8("他のユーザーのリンクです");
}

// Whoever owns the settings folder, or anyone who may write in it, could put a link there that
// sends the settings into any file of the user's: such a folder is refused, by name, and nothing is
// written.
void TestIniSettings::userFolderNotTheUsersOwn()
{
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    const bool others = kind.startsWith(QLatin1String("other"));
    if (others && geteuid() != 0)
        QSKIP("making another user's folder needs root");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString folder = config + QStringLiteral("/pimmsg");
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(config));
    QVERIFY(QDir().mkpath(elsewhere));
    QCOMPARE(chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
    const QByteArray native = QFile::encodeName(folder);
    if (kind.endsWith(QLatin1String("link"))) {
        QVERIFY(QFile::link(elsewhere, folder));
        if (others)
            QCOMPARE(lchown(native.constData(), 65534, 65534), 0);
    } else {
        QVERIFY(QDir().mkdir(folder));
        const mode_t mode = kind == QLatin1String("open") ? 0777
            : kind == QLatin1String("group")              ? 0770
                                                          : 0700;
        QCOMPARE(chmod(native.constData(), mode), 0);
        if (others)
            QCOMPARE(chown(native.constData(), 65534, 65534), 0);
    }
    const QString fileName
        = ChooseIniLocation(QStringLiteral("/usr/bin/pimmsg.INI"), false, false, config, QString())
              .fileName;
    QCOMPARE(fileName, folder + QStringLiteral("/pimmsg.INI"));

    QString message;
    try {
        TIniFile(fileName, true).WriteInteger("Pimmsg", "FrmStyle", 0);
    } catch (const EIniFileError& error) {
        message = error.message();
    }
    if (refusal.isEmpty()) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(TIniFile(fileName).ReadInteger("Pimmsg", "FrmStyle", 7), 0);
    } else {
        QCOMPARE(message,
                 QString::fromUtf8("%1 に書き込めません: フォルダ %2 は").arg(fileName, folder)
                     + refusal);
        QVERIFY(!QFileInfo::exists(fileName));
        QVERIFY(QDir(elsewhere).isEmpty());
    }
}

void TestIniSettings::parseIniInt_data()
{
    using Result = std::optional<std::int32_t>;
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Result>("expected");
    const Result none;

    QTest::newRow("decimal") << QByteArray("100") << Result(100);
    QTest::newRow("leading zeros") << QByteArray("007") << Result(7);
    QTest::newRow("leading blanks") << QByteArray("   100") << Result(100);
    QTest::newRow("plus sign") << QByteArray("+5") << Result(5);
    QTest::newRow("minus sign") << QByteArray("-5") << Result(-5);
    QTest::newRow("blanks then sign") << QByteArray("  -5") << Result(-5);
    QTest::newRow("lowest int32") << QByteArray("-2147483648") << Result(INT32_MIN);
    QTest::newRow("highest int32") << QByteArray("2147483647") << Result(INT32_MAX);
    QTest::newRow("2^31") << QByteArray("2147483648") << none;
    QTest::newRow("below lowest") << QByteArray("-2147483649") << none;
    QTest::newRow("far too long") << QByteArray("99999999999999999999999") << none;
    QTest::newRow("trailing letters") << QByteArray("100abc") << none;
    QTest::newRow("trailing blank") << QByteArray("100 ") << none;
    QTest::newRow("inner blank") << QByteArray("1 00") << none;
    QTest::newRow("empty") << QByteArray("") << none;
    QTest::newRow("blanks only") << QByteArray("   ") << none;
    QTest::newRow("lone minus") << QByteArray("-") << none;
    QTest::newRow("lone plus") << QByteArray("+") << none;
    QTest::newRow("leading tab") << QByteArray("\t5") << none;
    QTest::newRow("dollar hex") << QByteArray("$1F") << Result(31);
    QTest::newRow("dollar hex lower case") << QByteArray("$ff") << Result(255);
    QTest::newRow("0x hex") << QByteArray("0x1F") << Result(31);
    QTest::newRow("0X hex") << QByteArray("0X1f") << Result(31);
    QTest::newRow("blanks then dollar") << QByteArray("  $10") << Result(16);
    QTest::newRow("blanks then 0x") << QByteArray(" 0x10") << none;
    QTest::newRow("0x alone") << QByteArray("0x") << none;
    QTest::newRow("0x then one digit") << QByteArray("0x1") << Result(1);
    QTest::newRow("dollar alone") << QByteArray("$") << none;
    QTest::newRow("hex with top bit") << QByteArray("$8000000F") << Result(clBtnFace);
    QTest::newRow("hex all ones") << QByteArray("0xFFFFFFFF") << Result(-1);
    QTest::newRow("hex with leading zeros") << QByteArray("$000000001") << Result(1);
    QTest::newRow("hex above 32 bits") << QByteArray("$100000000") << none;
    QTest::newRow("0x hex above 32 bits") << QByteArray("0x1FFFFFFFF") << none;
    QTest::newRow("hex with bad digit") << QByteArray("$1G") << none;
    QTest::newRow("signed hex") << QByteArray("-$10") << none;
    QTest::newRow("decimal with 0x inside") << QByteArray("10x5") << none;
}

void TestIniSettings::parseIniInt()
{
    QFETCH(QByteArray, text);
    QFETCH(std::optional<std::int32_t>, expected);
    QCOMPARE(ParseIniInt(text), expected);
}

void TestIniSettings::integerReaders_data()
{
    QTest::addColumn<IntReader>("reader");
    QTest::addColumn<IntWriter>("writer");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("defaultValue");

    QTest::newRow("CLBKP") << &ReadCLBKP << &WriteCLBKP << QByteArray("CLBKP") << int(clBtnFace);
    QTest::newRow("CLBTP") << &ReadCLBTP << &WriteCLBTP << QByteArray("CLBTP") << int(clBtnFace);
    QTest::newRow("CLMSGP") << &ReadCLMSGP << &WriteCLMSGP << QByteArray("CLMSGP")
                            << int(clBtnFace);
    QTest::newRow("FrmStyle") << &ReadFrmStyle << &WriteFrmStyle << QByteArray("FrmStyle") << 0;
    QTest::newRow("ATRUN") << &ReadATRUN << &WriteATRUN << QByteArray("ATRUN") << 1;
    QTest::newRow("SCRMODE") << &ReadSCRMODE << &WriteSCRMODE << QByteArray("SCRMODE") << 1;
    QTest::newRow("SCRLDELAY") << &ReadSCRLDELAY << &WriteSCRLDELAY << QByteArray("SCRLDELAY") << 1;
    QTest::newRow("SCRINTDOT") << &ReadSCRINTDOT << &WriteSCRINTDOT << QByteArray("SCRINTDOT") << 8;
    QTest::newRow("SCRINTTIM") << &ReadSCRINTTIM << &WriteSCRINTTIM << QByteArray("SCRINTTIM")
                               << 150;
    QTest::newRow("MSGFOLLOW") << &ReadMSGFOLLOW << &WriteMSGFOLLOW << QByteArray("MSGFOLLOW") << 0;
    QTest::newRow("MSGTXENC") << &ReadMSGTXENC << &WriteMSGTXENC << QByteArray("MSGTXENC") << 0;
    QTest::newRow("DISPBTN") << &ReadDISPBTN << &WriteDISPBTN << QByteArray("DISPBTN") << 1;
    QTest::newRow("SCRRDM") << &ReadSCRRDM << &WriteSCRRDM << QByteArray("SCRRDM") << 0;
    QTest::newRow("FEEDTITLE") << &ReadFEEDTITLE << &WriteFEEDTITLE << QByteArray("FEEDTITLE") << 0;
}

void TestIniSettings::boundedReaders_data()
{
    QTest::addColumn<IntReader>("reader");
    QTest::addColumn<IntWriter>("writer");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("stored"); // "missing": no key
    QTest::addColumn<int>("expected");

    const auto rows = [](const char* name, IntReader reader, IntWriter writer,
                         const QList<std::pair<const char*, int>>& cases) {
        for (const auto& [stored, expected] : cases)
            QTest::addRow("%s=%s", name, stored)
                << reader << writer << QByteArray(name) << QByteArray(stored) << expected;
    };
    rows("MSGSRC", &ReadMSGSRC, &WriteMSGSRC,
         {{"missing", 0}, {"0", 0}, {"1", 1}, {"2", 2}, {"3", 0}, {"-1", 0}, {"x", 0}, {"$2", 2}});
    rows("FEEDMIN", &ReadFEEDMIN, &WriteFEEDMIN,
         {{"missing", 30},
          {"5", 5},
          {"4", 5},
          {"0", 5},
          {"-30", 5},
          {"1440", 1440},
          {"1441", 1440},
          {"2147483647", 1440},
          {"60", 60},
          {"an hour", 30}});
    rows("FEEDITEMS", &ReadFEEDITEMS, &WriteFEEDITEMS,
         {{"missing", 20},
          {"1", 1},
          {"0", 1},
          {"-5", 1},
          {"200", 200},
          {"201", 200},
          {"7", 7},
          {"", 20}});
}

// The readers that bring a stored value into its range, or read an unknown one as the
// default; the writers store what they are given, which the reader then brings into range.
void TestIniSettings::boundedReaders()
{
    QFETCH(IntReader, reader);
    QFETCH(IntWriter, writer);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, stored);
    QFETCH(int, expected);

    if (stored != "missing")
        setRaw(key, stored);
    QCOMPARE(reader(), expected);

    writer(-2147483633);
    QCOMPARE(raw(key.constData()), QByteArray("-2147483633"));
}

void TestIniSettings::feedAddresses_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("missing") << QByteArray("missing") << QStringList();
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("one") << QByteArray("https://example.org/feed")
                         << QStringList {"https://example.org/feed"};
    QTest::newRow("two in order") << QByteArray("https://b.example/rss file:///home/u/a.xml")
                                  << QStringList {"https://b.example/rss", "file:///home/u/a.xml"};
    QTest::newRow("runs of blanks")
        << QByteArray("  http://a/  http://b/ ") << QStringList {"http://a/", "http://b/"};
}

void TestIniSettings::feedAddresses()
{
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, expected);

    if (stored != "missing")
        setRaw("FEEDURLS", stored);
    QCOMPARE(ReadFEEDURLS(), expected);
}

void TestIniSettings::feedAddressesWritten()
{
    WriteFEEDURLS({"https://example.org/a?x=1&y=%20", "http://user@host:8080/b"});
    QCOMPARE(raw("FEEDURLS"),
             QByteArray("https://example.org/a?x=1&y=%20 http://user@host:8080/b"));
    QCOMPARE(ReadFEEDURLS(),
             (QStringList {"https://example.org/a?x=1&y=%20", "http://user@host:8080/b"}));
    // A text that was never encoded still comes back as it went in.
    WriteFEEDURLS({"file:///home/テキスト.xml"});
    QCOMPARE(ReadFEEDURLS(), QStringList {"file:///home/テキスト.xml"});
    WriteFEEDURLS({});
    QCOMPARE(raw("FEEDURLS"), QByteArray());
    QCOMPARE(ReadFEEDURLS(), QStringList());
}

void TestIniSettings::passwordKeepsTheFileFromOthers_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<int>("modeBefore");
    QTest::addColumn<int>("modeAfter");
    QTest::newRow("password, readable by all")
        << QStringList {"https://me:secret@host/f"} << 0644 << 0600;
    QTest::newRow("password among others, group may write")
        << QStringList {"https://host/a", "http://me:secret@host/b"} << 0664 << 0600;
    QTest::newRow("password, owner only already")
        << QStringList {"https://me:s@host/f"} << 0600 << 0600;
    QTest::newRow("user name only") << QStringList {"https://me@host/f"} << 0644 << 0644;
    QTest::newRow("no password") << QStringList {"https://host/f"} << 0644 << 0644;
}

void TestIniSettings::passwordKeepsTheFileFromOthers()
{
    QFETCH(QStringList, addresses);
    QFETCH(int, modeBefore);
    QFETCH(int, modeAfter);
    WriteMSGSRC(1);
    const QByteArray path = QFile::encodeName(IniFileName());
    QCOMPARE(::chmod(path.constData(), mode_t(modeBefore)), 0);
    WriteFEEDURLS(addresses);
    struct stat st { };
    QCOMPARE(::stat(path.constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), modeAfter);
    QCOMPARE(ReadFEEDURLS(), addresses);
}

// Each reader: its default without a file, its own key in section Pimmsg read afresh each
// time, the default again for a value that is no number; each writer: its key, in decimal.
void TestIniSettings::integerReaders()
{
    QFETCH(IntReader, reader);
    QFETCH(IntWriter, writer);
    QFETCH(QByteArray, key);
    QFETCH(int, defaultValue);

    QCOMPARE(reader(), defaultValue);
    setRaw(key, "12345");
    QCOMPARE(reader(), 12345);
    setRaw(key, "-7");
    QCOMPARE(reader(), -7);
    setRaw(key, "12x");
    QCOMPARE(reader(), defaultValue);

    writer(-2147483633);
    QCOMPARE(GetPrivateProfileString("Pimmsg", key, "missing", IniFileName()),
             QByteArray("-2147483633"));
    writer(42);
    QCOMPARE(GetPrivateProfileString("Pimmsg", key, "missing", IniFileName()), QByteArray("42"));
}

void TestIniSettings::stringReader()
{
    QCOMPARE(ReadMSGTXFL(), QByteArray());
    const QByteArray path = "/home/\x83\x65\x83\x4c\x83\x58\x83\x67.txt"; // テキスト
    WriteMSGTXFL(path);
    QCOMPARE(raw("MSGTXFL"), path);
    QCOMPARE(ReadMSGTXFL(), path);
    // A stored empty string is a value, not a missing key.
    QCOMPARE(ReadIniStr("Pimmsg", "MSGTXFL", "default"), path);
    WriteMSGTXFL(QByteArray());
    QCOMPARE(ReadIniStr("Pimmsg", "MSGTXFL", "default"), QByteArray());
}

void TestIniSettings::systemColourNotations_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("signed decimal") << QByteArray("-2147483633");
    QTest::newRow("0x") << QByteArray("0x8000000F");
    QTest::newRow("dollar") << QByteArray("$8000000F");
    QTest::newRow("0X lower-case digits") << QByteArray("0X8000000f");
}

void TestIniSettings::systemColourNotations()
{
    QFETCH(QByteArray, stored);
    setRaw("CLMSGP", "255"); // so that the default cannot pass for the value
    QCOMPARE(ReadCLMSGP(), TColor(255));
    setRaw("CLMSGP", stored);
    QCOMPARE(ReadCLMSGP(), clBtnFace);
}

void TestIniSettings::fontWithoutIni()
{
    TFont font(96);
    font.Style = 0;
    LoadMsgFont(font);
    // "ＭＳ ゴシック" in Shift-JIS.
    QCOMPARE(font.Name(), QByteArray("\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E", 13));
    QCOMPARE(font.Height, -27); // 20 points at 96 pixels per inch
    QCOMPARE(font.Size(), 20);
    QCOMPARE(font.Pitch, fpDefault);
    QCOMPARE(font.Style, TFontStyles(0));
    QCOMPARE(font.Color, clWindowText);
    QVERIFY(!QFileInfo::exists(IniFileName()));
}

void TestIniSettings::fontRoundTrip_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QByteArray>("savedSize");
    QTest::addColumn<int>("loadedHeight");
    QTest::newRow("-22 saves 17, loads -23") << -22 << QByteArray("17") << -23;
    QTest::newRow("-20 saves 15, loads -20") << -20 << QByteArray("15") << -20;
    QTest::newRow("-27 saves 20, loads -27") << -27 << QByteArray("20") << -27;
    QTest::newRow("-14 (10.5 points) saves 11, loads -15") << -14 << QByteArray("11") << -15;
}

void TestIniSettings::fontRoundTrip()
{
    QFETCH(int, height);
    QFETCH(QByteArray, savedSize);
    QFETCH(int, loadedHeight);
    TFont font(96);
    font.Height = height;
    SaveMsgFont(font);
    QCOMPARE(raw("Font.Size"), savedSize);
    QCOMPARE(raw("Font.Height"), QByteArray::number(height));
    TFont loaded(96);
    LoadMsgFont(loaded);
    QCOMPARE(loaded.Height, loadedHeight);
}

void TestIniSettings::loadMsgFont_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("startStyle");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("pitch");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("color");

    // The font passed in has the pitch fpFixed, so that "unchanged" shows.
    const QByteArray gothic = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
    const int black = int(clWindowText);
    QTest::newRow("pitch 1 default") << QByteArray("Font.Pitch") << QByteArray("1") << 0 << gothic
                                     << int(fpDefault) << 0 << -27 << black;
    QTest::newRow("pitch 2 fixed") << QByteArray("Font.Pitch") << QByteArray("2") << 0 << gothic
                                   << int(fpFixed) << 0 << -27 << black;
    QTest::newRow("pitch 3 variable") << QByteArray("Font.Pitch") << QByteArray("3") << 0 << gothic
                                      << int(fpVariable) << 0 << -27 << black;
    QTest::newRow("pitch 7 unchanged") << QByteArray("Font.Pitch") << QByteArray("7") << 0 << gothic
                                       << int(fpFixed) << 0 << -27 << black;
    QTest::newRow("bold 1") << QByteArray("Font.FsBold") << QByteArray("1") << 0 << gothic
                            << int(fpDefault) << int(fsBold) << -27 << black;
    QTest::newRow("bold 2 is no bold") << QByteArray("Font.FsBold") << QByteArray("2") << 0
                                       << gothic << int(fpDefault) << 0 << -27 << black;
    QTest::newRow("italic 1") << QByteArray("Font.FsItalic") << QByteArray("1") << 0 << gothic
                              << int(fpDefault) << int(fsItalic) << -27 << black;
    QTest::newRow("underline 1") << QByteArray("Font.FsUnderline") << QByteArray("1") << 0 << gothic
                                 << int(fpDefault) << int(fsUnderline) << -27 << black;
    QTest::newRow("strike-out 1") << QByteArray("Font.FsStrikeOut") << QByteArray("1") << 0
                                  << gothic << int(fpDefault) << int(fsStrikeOut) << -27 << black;
    QTest::newRow("styles only add")
        << QByteArray("Font.FsBold") << QByteArray("1") << int(fsItalic) << gothic << int(fpDefault)
        << int(fsBold | fsItalic) << -27 << black;
    QTest::newRow("empty name leaves the face")
        << QByteArray("Font.Name") << QByteArray("") << 0 << QByteArray("MS Sans Serif")
        << int(fpDefault) << 0 << -27 << black;
    QTest::newRow("name cut to 31 bytes")
        << QByteArray("Font.Name") << QByteArray(40, 'N') << 0 << QByteArray(31, 'N')
        << int(fpDefault) << 0 << -27 << black;
    QTest::newRow("size replaces height") << QByteArray("Font.Height") << QByteArray("-50") << 0
                                          << gothic << int(fpDefault) << 0 << -27 << black;
    QTest::newRow("size 12") << QByteArray("Font.Size") << QByteArray("12") << 0 << gothic
                             << int(fpDefault) << 0 << -16 << black;
    QTest::newRow("colour") << QByteArray("Font.Color") << QByteArray("255") << 0 << gothic
                            << int(fpDefault) << 0 << -27 << 255;
    QTest::newRow("colour not a number") << QByteArray("Font.Color") << QByteArray("red") << 0
                                         << gothic << int(fpDefault) << 0 << -27 << black;
}

void TestIniSettings::loadMsgFont()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(int, startStyle);
    QFETCH(QByteArray, name);
    QFETCH(int, pitch);
    QFETCH(int, style);
    QFETCH(int, height);
    QFETCH(int, color);
    setRaw(key, value);
    TFont font(96);
    font.Pitch = fpFixed;
    font.Style = startStyle;
    font.Color = clBlack;
    LoadMsgFont(font);
    QCOMPARE(font.Name(), name);
    QCOMPARE(int(font.Pitch), pitch);
    QCOMPARE(font.Style, style);
    QCOMPARE(font.Height, height);
    QCOMPARE(font.Color, TColor(color));
}

void TestIniSettings::saveMsgFontWritesNineKeysInOrder()
{
    TFont font(96);
    font.SetName("\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9"); // ＭＳ 明朝
    font.Height = -16;
    font.Color = clBtnFace;
    font.Pitch = fpVariable;
    font.Style = fsBold | fsUnderline;
    SaveMsgFont(font);
    QCOMPARE(keysInFile(),
             (QList<QByteArray> {"Font.Color", "Font.Height", "Font.Name", "Font.Pitch",
                                 "Font.Size", "Font.FsBold", "Font.FsItalic", "Font.FsStrikeOut",
                                 "Font.FsUnderline"}));
    QCOMPARE(raw("Font.Color"), QByteArray("-2147483633"));
    QCOMPARE(raw("Font.Height"), QByteArray("-16"));
    QCOMPARE(raw("Font.Name"), QByteArray("\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9"));
    QCOMPARE(raw("Font.Pitch"), QByteArray("3"));
    QCOMPARE(raw("Font.Size"), QByteArray("12"));
    QCOMPARE(raw("Font.FsBold"), QByteArray("1"));
    QCOMPARE(raw("Font.FsItalic"), QByteArray("0"));
    QCOMPARE(raw("Font.FsStrikeOut"), QByteArray("0"));
    QCOMPARE(raw("Font.FsUnderline"), QByteArray("1"));

    TFont loaded(96);
    LoadMsgFont(loaded);
    QCOMPARE(loaded, font);
}

void TestIniSettings::load3DLabel_data()
{
    QTest::addColumn<QByteArray>("shd");
    QTest::addColumn<QByteArray>("shdCol");
    QTest::addColumn<QByteArray>("shdDn");
    QTest::addColumn<bool>("shadow");
    QTest::addColumn<int>("shadowColor");
    QTest::addColumn<bool>("shadowDown");

    // An empty cell leaves the key out.
    QTest::newRow("defaults") << QByteArray() << QByteArray() << QByteArray() << true << 16777215
                              << false;
    QTest::newRow("stored values")
        << QByteArray("0") << QByteArray("255") << QByteArray("1") << false << 255 << true;
    QTest::newRow("2 is off") << QByteArray("2") << QByteArray() << QByteArray("2") << false
                              << 16777215 << false;
    QTest::newRow("257 has the lowest byte 1")
        << QByteArray("257") << QByteArray() << QByteArray("513") << true << 16777215 << true;
    QTest::newRow("-1 is off") << QByteArray("-1") << QByteArray() << QByteArray("-1") << false
                               << 16777215 << false;
    QTest::newRow("system colour") << QByteArray() << QByteArray("$8000000F") << QByteArray()
                                   << true << int(clBtnFace) << false;
    QTest::newRow("no numbers") << QByteArray("yes") << QByteArray("white") << QByteArray("on")
                                << true << 16777215 << false;
}

void TestIniSettings::load3DLabel()
{
    QFETCH(QByteArray, shd);
    QFETCH(QByteArray, shdCol);
    QFETCH(QByteArray, shdDn);
    QFETCH(bool, shadow);
    QFETCH(int, shadowColor);
    QFETCH(bool, shadowDown);
    if (!shd.isEmpty())
        setRaw("3Dlb.Shd", shd);
    if (!shdCol.isEmpty())
        setRaw("3Dlb.ShdCol", shdCol);
    if (!shdDn.isEmpty())
        setRaw("3Dlb.ShdDn", shdDn);

    const ShadowLettering lettering = Load3DLabel();
    QCOMPARE(lettering.Shadow, shadow);
    QCOMPARE(lettering.ShadowColor, TColor(shadowColor));
    QCOMPARE(lettering.Shadowdown, shadowDown);
}

void TestIniSettings::save3DLabel()
{
    Save3DLabel({false, clBtnFace, true});
    QCOMPARE(keysInFile(), (QList<QByteArray> {"3Dlb.Shd", "3Dlb.ShdCol", "3Dlb.ShdDn"}));
    QCOMPARE(raw("3Dlb.Shd"), QByteArray("0"));
    QCOMPARE(raw("3Dlb.ShdCol"), QByteArray("-2147483633"));
    QCOMPARE(raw("3Dlb.ShdDn"), QByteArray("1"));
}

void TestIniSettings::refusedWrite()
{
    // Root may write even a read-only file; a folder in the file's place refuses everyone.
    QVERIFY(QDir().mkdir(IniFileName()));
    const QString expected
        = QString::fromUtf8("%1 に書き込めません: %1 はフォルダです").arg(IniFileName());
    try {
        WriteSCRMODE(2);
        QFAIL("no exception");
    } catch (const EIniFileError& error) {
        QCOMPARE(error.message(), expected);
    }
    try {
        SaveMsgFont(TFont(96));
        QFAIL("no exception");
    } catch (const EIniFileError& error) {
        QCOMPARE(error.message(), expected);
    }
    // Reading goes on with the defaults.
    QCOMPARE(ReadSCRMODE(), 1);
}

QTEST_MAIN(TestIniSettings)
#include "tst_inisettings.moc"
