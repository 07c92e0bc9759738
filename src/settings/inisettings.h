// The settings store: every setting lives in one INI file, section "Pimmsg", and is read from
// the file each time it is needed and written at once. Nothing is cached. Each key has one
// reader (which holds its default) and one writer, named after it. A refused write throws
// EIniFileError "<path> に書き込めません: <reason>"; reading never fails.
//
// The file is the executable's name with ".INI" beside the executable (a portable copy) when
// that file exists or the folder is writable; otherwise, as for a copy installed in /usr/bin,
// it is $XDG_CONFIG_HOME/pimmsg/pimmsg.INI, whose folders the first write creates.
#pragma once

#include "types/colors.h"
#include "types/font.h"
#include "types/lettering.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>

// The INI file in use, decided afresh on each call (see above), unless SetIniFileName named one.
QString IniFileName();
// Points the store at another file from now on, for the whole process and every thread; an
// empty path goes back to the choice above. For tests, which keep their files in a temporary
// folder; the program itself never calls it, so nothing outside can redirect its settings.
void SetIniFileName(const QString& path);
// The executable's path with its extension replaced by ".INI" (or ".INI" appended): the
// extension starts at the last "." after the last "/".
QString IniFileNameFor(const QString& executablePath);

// Why a file is the one in use.
enum class IniPlace {
    ExistsBesideExecutable,
    FolderWritable,
    UserConfig, // the executable's folder is not writable
    NoUserFolder, // neither is it, but there is no absolute home folder to go to instead
};
struct IniLocation {
    QString fileName;
    IniPlace place;
};
// The rule on given facts, so that it can be checked without a read-only folder. The user's
// folder is xdgConfigHome when that is an absolute path, else home + "/.config"; with neither
// absolute there is no user folder and the portable file stays in use.
IniLocation ChooseIniLocation(const QString& portableFileName, bool portableExists,
                              bool folderWritable, const QString& xdgConfigHome,
                              const QString& home);
// The rule for an executable at that path, on the file system and this process's environment.
// Paths are as DecodeFileName (platform/filename.h) holds them: bytes that are not UTF-8 stay.
IniLocation IniLocationFor(const QString& executablePath);
// The rule on this process: IniLocationFor its own executable.
IniLocation CurrentIniLocation();
// One line for --help: the file in use and why.
QString DescribeIniLocation(const IniLocation& location);

// The integer reading rules: blanks before, "0x"/"0X" as "$", decimal with an optional sign
// within 32 bits, or "$" and hexadecimal digits of at most 32 bits; anything else is no number.
std::optional<std::int32_t> ParseIniInt(const QByteArray& text);

// One INI file for a series of accesses: the path is fixed once, every access is one request
// to the profile functions. A refused write throws EIniFileError, its message followed by the
// reason. A file in the user's folder (IniPlace::UserConfig: said here, or the file in use
// there) is written only while that folder is the user's own: owned by the user and writable
// by nobody else.
class TIniFile {
public:
    explicit TIniFile(QString fileName, bool inUserFolder = false)
        : m_fileName(std::move(fileName)), m_inUserFolder(inUserFolder)
    {
    }
    const QString& FileName() const { return m_fileName; }
    QByteArray ReadString(const QByteArray& section, const QByteArray& key,
                          const QByteArray& defaultValue) const;
    void WriteString(const QByteArray& section, const QByteArray& key,
                     const QByteArray& value) const;
    std::int32_t ReadInteger(const QByteArray& section, const QByteArray& key,
                             std::int32_t defaultValue) const;
    void WriteInteger(const QByteArray& section, const QByteArray& key, std::int32_t value) const;

private:
    bool inUserFolder() const;

    QString m_fileName;
    bool m_inUserFolder = false;
};

std::int32_t ReadIniInt(const QByteArray& section, const QByteArray& key,
                        std::int32_t defaultValue);
void WriteIniInt(const QByteArray& section, const QByteArray& key, std::int32_t value);
QByteArray ReadIniStr(const QByteArray& section, const QByteArray& key,
                      const QByteArray& defaultValue);
void WriteIniStr(const QByteArray& section, const QByteArray& key, const QByteArray& value);

TColor ReadCLBKP();
void WriteCLBKP(TColor value);
TColor ReadCLBTP();
void WriteCLBTP(TColor value);
TColor ReadCLMSGP();
void WriteCLMSGP(TColor value);
std::int32_t ReadFrmStyle();
void WriteFrmStyle(std::int32_t value);
std::int32_t ReadATRUN();
void WriteATRUN(std::int32_t value);
std::int32_t ReadSCRMODE();
void WriteSCRMODE(std::int32_t value);
std::int32_t ReadSCRLDELAY();
void WriteSCRLDELAY(std::int32_t value);
std::int32_t ReadSCRINTDOT();
void WriteSCRINTDOT(std::int32_t value);
std::int32_t ReadSCRINTTIM();
void WriteSCRINTTIM(std::int32_t value);
QByteArray ReadMSGTXFL(); // Shift-JIS bytes of the path
void WriteMSGTXFL(const QByteArray& value);
std::int32_t ReadMSGFOLLOW(); // 1: the display follows the message file when it changes
void WriteMSGFOLLOW(std::int32_t value);
// The encoding of the MSGTXFL file: 0 as its bytes show, 1 Shift-JIS, 2 UTF-8.
std::int32_t ReadMSGTXENC();
void WriteMSGTXENC(std::int32_t value);
std::int32_t ReadDISPBTN();
void WriteDISPBTN(std::int32_t value);
std::int32_t ReadSCRRDM();
void WriteSCRRDM(std::int32_t value);
std::int32_t ReadHOVERSTOP();
void WriteHOVERSTOP(std::int32_t value);
// What the ticker shows: 0 the message file, 1 the feeds' headlines, 2 both (the file first);
// any other stored value reads as 0.
std::int32_t ReadMSGSRC();
void WriteMSGSRC(std::int32_t value);
// The feeds' addresses, separated by single spaces (an address holds none); the reader leaves
// out the empty ones that runs of blanks would give. When an address holds a password, the
// writer leaves the file readable by its owner only.
QStringList ReadFEEDURLS();
void WriteFEEDURLS(const QStringList& addresses);
// Minutes between two fetches of one feed, brought into 5..1440.
std::int32_t ReadFEEDMIN();
void WriteFEEDMIN(std::int32_t value);
// Headlines taken from each feed, brought into 1..200.
std::int32_t ReadFEEDITEMS();
void WriteFEEDITEMS(std::int32_t value);
std::int32_t ReadFEEDTITLE(); // 1: "[feed title] " before each headline
void WriteFEEDTITLE(std::int32_t value);

void LoadMsgFont(TFont& font);
void SaveMsgFont(const TFont& font);
// The lettering of the message labels: absent keys give raised letters with a white shadow.
ShadowLettering Load3DLabel();
void Save3DLabel(const ShadowLettering& lettering);
