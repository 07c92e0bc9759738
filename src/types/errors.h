// The exceptions that end a command. Code without a window throws them; the application's
// central handler (see application.h) shows their message in one box and the program goes on.
#pragma once

#include <QString>
#include <exception>

class PimError : public std::exception {
public:
    explicit PimError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8())
    {
    }
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// A write to the INI file that the system refused: "<path> に書き込めません".
class EIniFileError : public PimError {
public:
    using PimError::PimError;
};

// A file that cannot be read or written; the message names the file.
class EFileError : public PimError {
public:
    using PimError::PimError;
};
