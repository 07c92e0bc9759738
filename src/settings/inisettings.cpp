// The settings store over the profile functions. Every accessor computes the INI path afresh
// and makes exactly one profile request, so a value edited by hand takes effect at the next read.
#include "settings/inisettings.h"

#include "desktop/xdgpaths.h"
#include "platform/filename.h"
#include "platform/filewrite.h"
#include "platform/modulepath.h"
#include "platform/profile.h"
#include "text/cp932.h"
#include "types/errors.h"

#include <QCoreApplication>
#include <QReadWriteLock>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray Section = QByteArrayLiteral("Pimmsg");

// The value 0 to 15 of a hexadecimal digit in either case; -1 tells parseHexDigits to reject the
// whole text.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Pitch as stored: fpDefault 1, fpFixed 2, fpVariable 3.
int storedPitch(TFontPitch pitch)
{
    // Anything but fpFixed and fpVariable ends at the last return and is stored as 1. LoadMsgFont
    // maps the same three numbers back.
    switch (pitch) {
    case fpFixed:
        return 2;
    case fpVariable:
        return 3;
    case fpDefault:
        break;
    }
    return 1;
}

// A stored flag other than 0 or 1 keeps its lowest 8 bits, and the label draws only 1 as on;
// the label's flag is a plain bool, so the byte is decided here.
bool labelFlag(std::int32_t stored)
{
    // 257 is 0x101, whose low byte is 1, so it counts as on; 2 and -1 (low byte 0xFF) count as
    // off.
    return (std::uint32_t(stored) & 0xFF) == 1;
}

std::int32_t styleFlag(const TFont& font, TFontStyle style)
{
    return (font.Style & style) ? 1 : 0;
}

} // namespace

QString IniFileNameFor(const QString& executablePath)
{
    // A dot counts only after the last slash, so that a dot in a folder's name is not taken for an
    // extension: /opt/app.d/tool has its slash at 10 and its dot at 8 and becomes
    // /opt/app.d/tool.INI, while /opt/tool.bin becomes /opt/tool.INI.
    const qsizetype slash = executablePath.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = executablePath.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? executablePath.left(dot) : executablePath;
    return stem + QStringLiteral(".INI");
}

// Decides from the given facts alone and touches no file, so each outcome can be had by passing
// arguments. The order of the tests is the order of preference.
IniLocation ChooseIniLocation(const QString& portableFileName, bool portableExists,
                              bool folderWritable, const QString& xdgConfigHome,
                              const QString& home)
{
    // An existing file wins whether or not its folder is writable, so settings already kept there
    // stay in use.
    if (portableExists)
        return {portableFileName, IniPlace::ExistsBesideExecutable};
    if (folderWritable)
        return {portableFileName, IniPlace::FolderWritable};
    const QString configHome = XdgConfigHome(xdgConfigHome, home);
    // Without a user folder the name beside the executable is still returned, so that the caller
    // has a file name to read from and to report.
    if (configHome.isEmpty())
        return {portableFileName, IniPlace::NoUserFolder};
    return {configHome + QStringLiteral("/pimmsg/pimmsg.INI"), IniPlace::UserConfig};
}

IniLocation IniLocationFor(const QString& executablePath)
{
    const QString portable = IniFileNameFor(executablePath);
    const QByteArray native = EncodeFileName(portable);
    struct stat st;
    // lstat does not follow a link, so a symbolic link of that name counts as existing even when
    // its target is gone.
    const bool exists = ::lstat(native.constData(), &st) == 0;
    // access() also answers for root, whom mode bits do not stop but a read-only mount does.
    const bool writable
        = !exists && ::access(FileWrite::folderOf(native).constData(), W_OK | X_OK) == 0;
    // The home folder is looked up only when neither earlier choice applies; otherwise
    // ChooseIniLocation returns before it would use it.
    return ChooseIniLocation(portable, exists, writable, DecodeFileName(qgetenv("XDG_CONFIG_HOME")),
                             exists || writable ? QString() : HomeFolder());
}

IniLocation CurrentIniLocation()
{
    // Nothing is remembered between calls: a file that appears beside the executable while the
    // program runs is chosen from the next call on.
    return IniLocationFor(GetModuleFileName());
}

namespace {

// The file SetIniFileName named; the store is also used on the scroll timer's thread.
struct IniFileOverride {
    // Guards fileName: readers share it, SetIniFileName takes it alone.
    QReadWriteLock lock;
    // Empty means that no file was named and the location is worked out from the executable.
    QString fileName;
};

IniFileOverride& iniFileOverride()
{
    // Built on first use, which the language makes safe between threads and independent of the
    // order in which other static objects are set up.
    static IniFileOverride instance;
    return instance;
}

} // namespace

void SetIniFileName(const QString& path)
{
    // An empty path takes the override away again. Accesses already under way keep the name they
    // fetched.
    IniFileOverride& chosen = iniFileOverride();
    const QWriteLocker locker(&chosen.lock);
    chosen.fileName = path;
}

namespace {

QString overriddenIniFileName()
{
    IniFileOverride& chosen = iniFileOverride();
    // The returned copy is made before the locker goes out of scope, so the caller holds a string
    // of its own and needs no lock.
    const QReadLocker locker(&chosen.lock);
    return chosen.fileName;
}

} // namespace

QString IniFileName()
{
    const QString chosen = overriddenIniFileName();
    return chosen.isEmpty() ? CurrentIniLocation().fileName : chosen;
}

QString DescribeIniLocation(const IniLocation& location)
{
    // UserConfig leaves the switch and gets the text at the end, so a line comes back for it too.
    switch (location.place) {
    case IniPlace::ExistsBesideExecutable:
        return QStringLiteral("Settings file: %1 (it exists beside the executable)")
            .arg(location.fileName);
    case IniPlace::FolderWritable:
        return QStringLiteral("Settings file: %1 (the executable's folder is writable)")
            .arg(location.fileName);
    case IniPlace::NoUserFolder:
        return QStringLiteral("Settings file: %1 (the executable's folder is not writable, and "
                              "there is no home folder)")
            .arg(location.fileName);
    case IniPlace::UserConfig:
        break;
    }
    return QStringLiteral("Settings file: %1 (the executable's folder is not writable)")
        .arg(location.fileName);
}

namespace {

// The digits after "$" up to the end, as the 32 bits they spell: $8000000F is negative.
std::optional<std::int32_t> parseHexDigits(const QByteArray& text, qsizetype i)
{
    // A "$" with nothing after it is no number.
    if (i == text.size())
        return std::nullopt;
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            return std::nullopt;
        // The value is at most 0xFFFFFFFF before this step, so the product fits 64 bits and the
        // test below sees the true result. Leading zeros do no harm, since the value is limited
        // and not the count of digits.
        value = value * 16 + std::uint64_t(digit);
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    // The upper half of the range wraps to negative numbers: $FFFFFFFF gives -1.
    return std::int32_t(std::uint32_t(value));
}

// An optional sign and decimal digits up to the end, within the 32-bit range.
std::optional<std::int32_t> parseDecimal(const QByteArray& text, qsizetype i)
{
    const qsizetype size = text.size();
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Catches an empty text as well as a sign alone. ReadInteger relies on this to fall back to
    // its default for a missing key.
    if (i == size)
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < size; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // 2^31 itself may pass here because -2147483648 needs it; stopping at once beyond it also
        // keeps the 64-bit value from overflowing on a long run of digits.
        if (value > std::int64_t(1) << 31)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Only a positive 2147483648 is caught here: with a minus sign it has become the smallest
    // 32-bit number and is accepted.
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(value);
}

} // namespace

std::optional<std::int32_t> ParseIniInt(const QByteArray& input)
{
    // Accepts decimal, "$" and "0x" forms. A leading 0x is turned into "$", so 0x1F is parsed as
    // $1F and gives 31. That test looks at the very first bytes, before blanks are skipped, so a
    // blank in front of 0x makes the text invalid. Blanks after the number, or a sign before "$",
    // are refused as well.
    QByteArray text = input;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text.replace(0, 2, "$");
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && text[i] == '$')
        return parseHexDigits(text, i + 1);
    return parseDecimal(text, i);
}

QByteArray TIniFile::ReadString(const QByteArray& section, const QByteArray& key,
                                const QByteArray& defaultValue) const
{
    // The profile function does all the reading: the default comes back only for a missing key,
    // while a key with nothing after "=" gives an empty value.
    return GetPrivateProfileString(section, key, defaultValue, m_fileName);
}

bool TIniFile::inUserFolder() const
{
    // True at once when the object was marked so; otherwise the location is worked out again and
    // compared with this object's file. A name set through SetIniFileName does not count as the
    // user's folder.
    if (m_inUserFolder)
        return true;
    if (!overriddenIniFileName().isEmpty())
        return false;
    const IniLocation location = CurrentIniLocation();
    return location.place == IniPlace::UserConfig && location.fileName == m_fileName;
}

void TIniFile::WriteString(const QByteArray& section, const QByteArray& key,
                           const QByteArray& value) const
{
    // Only builds the exception, so that each failing step below throws the same message with its
    // own reason.
    const auto refused = [this](const QString& why) {
        return EIniFileError(QCoreApplication::translate("TIniFile", "%1 に書き込めません: %2")
                                 .arg(m_fileName, why));
    };
    // The user's own folder for the file may not exist before the first write.
    const QByteArray folder = FileWrite::folderOf(EncodeFileName(m_fileName));
    // Comes first because the profile write creates a missing file but not the folders above it.
    if (!FileWrite::makeOwnFolders(folder))
        throw refused(QCoreApplication::translate("TIniFile", "フォルダ %1 を作成できません: %2")
                          .arg(PrintableFileName(DecodeFileName(folder)),
                               QString::fromLocal8Bit(std::strerror(errno))));
    // Asked once the folder exists and before anything is written. A file in another place skips
    // this test.
    if (inUserFolder()) {
        const QString foreign = FileWrite::foreignFolder(folder);
        if (!foreign.isEmpty())
            throw refused(foreign);
    }
    // Filled by the profile function when it refuses, and passed on as the reason in the
    // exception.
    QString why;
    if (!WritePrivateProfileString(section, key, value, m_fileName, &why))
        throw refused(why);
}

std::int32_t TIniFile::ReadInteger(const QByteArray& section, const QByteArray& key,
                                   std::int32_t defaultValue) const
{
    // The empty default makes a missing key, an empty value and text that is no number all end the
    // same way: ParseIniInt gives nothing and the caller's default is returned.
    return ParseIniInt(ReadString(section, key, QByteArray())).value_or(defaultValue);
}

void TIniFile::WriteInteger(const QByteArray& section, const QByteArray& key,
                            std::int32_t value) const
{
    // Written in decimal whatever form stood there before: a hand-edited $1F becomes 31 once the
    // same number is saved.
    WriteString(section, key, QByteArray::number(value));
}

std::int32_t ReadIniInt(const QByteArray& section, const QByteArray& key, std::int32_t defaultValue)
{
    return TIniFile(IniFileName()).ReadInteger(section, key, defaultValue);
}

void WriteIniInt(const QByteArray& section, const QByteArray& key, std::int32_t value)
{
    TIniFile(IniFileName()).WriteInteger(section, key, value);
}

QByteArray ReadIniStr(const QByteArray& section, const QByteArray& key,
                      const QByteArray& defaultValue)
{
    return TIniFile(IniFileName()).ReadString(section, key, defaultValue);
}

void WriteIniStr(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    TIniFile(IniFileName()).WriteString(section, key, value);
}

TColor ReadCLBKP()
{
    // Colours pass through as signed 32-bit numbers, so one with its top bit set is stored as a
    // negative decimal and reads back unchanged.
    return ReadIniInt(Section, "CLBKP", clBtnFace);
}
void WriteCLBKP(TColor value)
{
    WriteIniInt(Section, "CLBKP", value);
}
TColor ReadCLBTP()
{
    return ReadIniInt(Section, "CLBTP", clBtnFace);
}
void WriteCLBTP(TColor value)
{
    WriteIniInt(Section, "CLBTP", value);
}
TColor ReadCLMSGP()
{
    return ReadIniInt(Section, "CLMSGP", clBtnFace);
}
void WriteCLMSGP(TColor value)
{
    WriteIniInt(Section, "CLMSGP", value);
}
std::int32_t ReadFrmStyle()
{
    // Returned as stored, with no range check: a hand-edited file can deliver any 32-bit number to
    // the caller.
    return ReadIniInt(Section, "FrmStyle", 0);
}
void WriteFrmStyle(std::int32_t value)
{
    WriteIniInt(Section, "FrmStyle", value);
}
std::int32_t ReadATRUN()
{
    return ReadIniInt(Section, "ATRUN", 1);
}
void WriteATRUN(std::int32_t value)
{
    WriteIniInt(Section, "ATRUN", value);
}
std::int32_t ReadSCRMODE()
{
    return ReadIniInt(Section, "SCRMODE", 1);
}
void WriteSCRMODE(std::int32_t value)
{
    WriteIniInt(Section, "SCRMODE", value);
}
std::int32_t ReadSCRLDELAY()
{
    return ReadIniInt(Section, "SCRLDELAY", 1);
}
void WriteSCRLDELAY(std::int32_t value)
{
    WriteIniInt(Section, "SCRLDELAY", value);
}
std::int32_t ReadSCRINTDOT()
{
    // The default covers only a missing or unreadable number; a stored 0 or negative value is
    // returned as it is.
    return ReadIniInt(Section, "SCRINTDOT", 8);
}
void WriteSCRINTDOT(std::int32_t value)
{
    WriteIniInt(Section, "SCRINTDOT", value);
}
std::int32_t ReadSCRINTTIM()
{
    return ReadIniInt(Section, "SCRINTTIM", 150);
}
void WriteSCRINTTIM(std::int32_t value)
{
    WriteIniInt(Section, "SCRINTTIM", value);
}
QByteArray ReadMSGTXFL()
{
    // An empty result stands for a missing key and for an empty value alike. The bytes are not
    // converted here.
    return ReadIniStr(Section, "MSGTXFL", QByteArray());
}
void WriteMSGTXFL(const QByteArray& value)
{
    WriteIniStr(Section, "MSGTXFL", value);
}
std::int32_t ReadMSGFOLLOW()
{
    return ReadIniInt(Section, "MSGFOLLOW", 0);
}
void WriteMSGFOLLOW(std::int32_t value)
{
    WriteIniInt(Section, "MSGFOLLOW", value);
}
std::int32_t ReadMSGTXENC()
{
    return ReadIniInt(Section, "MSGTXENC", 0);
}
void WriteMSGTXENC(std::int32_t value)
{
    WriteIniInt(Section, "MSGTXENC", value);
}
std::int32_t ReadDISPBTN()
{
    return ReadIniInt(Section, "DISPBTN", 1);
}
void WriteDISPBTN(std::int32_t value)
{
    WriteIniInt(Section, "DISPBTN", value);
}
std::int32_t ReadSCRRDM()
{
    return ReadIniInt(Section, "SCRRDM", 0);
}
void WriteSCRRDM(std::int32_t value)
{
    WriteIniInt(Section, "SCRRDM", value);
}
// 1: while the display runs, the pointer resting on the message panel holds it still.
std::int32_t ReadHOVERSTOP()
{
    return ReadIniInt(Section, "HOVERSTOP", 0);
}
void WriteHOVERSTOP(std::int32_t value)
{
    WriteIniInt(Section, "HOVERSTOP", value);
}
std::int32_t ReadMSGSRC()
{
    // Only 1 and 2 are let through; 7 or -1 reads as 0. The limit is applied on reading because
    // the file can be edited by hand, and the writer stores what it is given.
    const std::int32_t value = ReadIniInt(Section, "MSGSRC", 0);
    return value == 1 || value == 2 ? value : 0;
}
void WriteMSGSRC(std::int32_t value)
{
    WriteIniInt(Section, "MSGSRC", value);
}
// The dialog keeps an address encoded (percent escapes, punycode), which is ASCII and so the same
// in Shift-JIS; anything else round-trips as UTF-8.
QStringList ReadFEEDURLS()
{
    // A blank separates addresses, so an address must not contain one itself. Skipping empty parts
    // makes a missing key an empty list and lets doubled blanks pass.
    return QString::fromUtf8(ReadIniStr(Section, "FEEDURLS", QByteArray()))
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
namespace {

bool holdsPassword(const QStringList& addresses)
{
    // One address with a password is enough; a user name alone does not count.
    return std::any_of(addresses.begin(), addresses.end(),
                       [](const QString& address) { return !QUrl(address).password().isEmpty(); });
}

// A file that holds a password is for its owner's eyes only, as ~/.netrc is: one that others
// may read loses their bits. A file of someone else's is left as it is.
void keepFromOthers(const QString& fileName)
{
    // Opened once so that the test and the change of mode concern the same file. O_NONBLOCK keeps
    // a FIFO from holding up the open, and O_NOCTTY keeps a terminal from becoming the controlling
    // one.
    const int fd = ::open(EncodeFileName(fileName).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat st { };
    // Holds the error number across the close, which may change errno, and lets the exception wait
    // until the descriptor is closed.
    int failure = 0;
    // 0644 has bits in 077 and becomes 0644 & 07700 = 0600; a file already at 0600 is not touched.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
        && (st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 07700) != 0)
        failure = errno;
    ::close(fd);
    if (failure != 0)
        throw EIniFileError(QCoreApplication::translate("TIniFile", "%1 に書き込めません: %2")
                                .arg(fileName, QString::fromLocal8Bit(std::strerror(failure))));
}

} // namespace

void WriteFEEDURLS(const QStringList& addresses)
{
    // The write goes first because it may be what creates the file. Removing the password later
    // does not give the others their bits back.
    WriteIniStr(Section, "FEEDURLS", addresses.join(QLatin1Char(' ')).toUtf8());
    if (holdsPassword(addresses))
        keepFromOthers(IniFileName());
}
std::int32_t ReadFEEDMIN()
{
    // The limits include both ends: 0 reads as 5 and 5000 as 1440. The stored number itself stays
    // unchanged.
    return std::clamp(ReadIniInt(Section, "FEEDMIN", 30), 5, 1440);
}
void WriteFEEDMIN(std::int32_t value)
{
    WriteIniInt(Section, "FEEDMIN", value);
}
std::int32_t ReadFEEDITEMS()
{
    // At least one item and at most 200: 0 reads as 1, and 500 as 200.
    return std::clamp(ReadIniInt(Section, "FEEDITEMS", 20), 1, 200);
}
void WriteFEEDITEMS(std::int32_t value)
{
    WriteIniInt(Section, "FEEDITEMS", value);
}
std::int32_t ReadFEEDTITLE()
{
    return ReadIniInt(Section, "FEEDTITLE", 0);
}
void WriteFEEDTITLE(std::int32_t value)
{
    WriteIniInt(Section, "FEEDTITLE", value);
}

void LoadMsgFont(TFont& font)
{
    // Fills the caller's font in place. What the file does not settle stays as the caller had it:
    // an empty name or an unknown pitch changes nothing, and style bits are only added, so bold
    // already set is not cleared by a stored 0.
    font.Color = ReadIniInt(Section, "Font.Color", clWindowText);
    font.Height = ReadIniInt(Section, "Font.Height", -20);
    // "ＭＳ ゴシック": 82 6C 82 72 20 83 53 83 56 83 62 83 4E in Shift-JIS.
    static const QByteArray defaultName = sjis("ＭＳ ゴシック");
    // A missing key gives the default name, whereas a key with an empty value gives an empty name
    // and so keeps the font's present one.
    const QByteArray name = ReadIniStr(Section, "Font.Name", defaultName);
    if (!name.isEmpty())
        font.SetName(name);
    switch (ReadIniInt(Section, "Font.Pitch", 1)) {
    case 1:
        font.Pitch = fpDefault;
        break;
    case 2:
        font.Pitch = fpFixed;
        break;
    case 3:
        font.Pitch = fpVariable;
        break;
    default:
        break;
    }
    // The size always replaces the height read above.
    font.SetSize(ReadIniInt(Section, "Font.Size", 20));
    // The whole number is compared, unlike labelFlag: a stored 257 leaves bold off here.
    if (ReadIniInt(Section, "Font.FsBold", 0) == 1)
        font.Style |= fsBold;
    if (ReadIniInt(Section, "Font.FsItalic", 0) == 1)
        font.Style |= fsItalic;
    if (ReadIniInt(Section, "Font.FsUnderline", 0) == 1)
        font.Style |= fsUnderline;
    if (ReadIniInt(Section, "Font.FsStrikeOut", 0) == 1)
        font.Style |= fsStrikeOut;
}

void SaveMsgFont(const TFont& font)
{
    // Each key is a write of its own that throws when refused, so a failure part of the way leaves
    // the earlier keys saved and the later ones as they were.
    WriteIniInt(Section, "Font.Color", font.Color);
    WriteIniInt(Section, "Font.Height", font.Height);
    WriteIniStr(Section, "Font.Name", font.Name());
    // Uses the numbers that LoadMsgFont's switch understands rather than the enumeration's own
    // values.
    WriteIniInt(Section, "Font.Pitch", storedPitch(font.Pitch));
    WriteIniInt(Section, "Font.Size", font.Size());
    WriteIniInt(Section, "Font.FsBold", styleFlag(font, fsBold));
    WriteIniInt(Section, "Font.FsItalic", styleFlag(font, fsItalic));
    // Strike-out before underline: the order in which the keys have always been written.
    WriteIniInt(Section, "Font.FsStrikeOut", styleFlag(font, fsStrikeOut));
    WriteIniInt(Section, "Font.FsUnderline", styleFlag(font, fsUnderline));
}

ShadowLettering Load3DLabel()
{
    ShadowLettering lettering;
    // Both flags go through labelFlag while the colour is taken whole. Missing keys give a shadow
    // that is on and not down.
    lettering.Shadow = labelFlag(ReadIniInt(Section, "3Dlb.Shd", 1));
    lettering.ShadowColor = ReadIniInt(Section, "3Dlb.ShdCol", 16777215);
    lettering.Shadowdown = labelFlag(ReadIniInt(Section, "3Dlb.ShdDn", 0));
    return lettering;
}

void Save3DLabel(const ShadowLettering& lettering)
{
    // Only 0 or 1 is written, so a hand-edited 257 that was loaded as on is stored as 1 after a
    // save.
    WriteIniInt(Section, "3Dlb.Shd", lettering.Shadow ? 1 : 0);
    WriteIniInt(Section, "3Dlb.ShdCol", lettering.ShadowColor);
    WriteIniInt(Section, "3Dlb.ShdDn", lettering.Shadowdown ? 1 : 0);
}
