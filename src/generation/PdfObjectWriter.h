#pragma once

// A PDF file written object by object as the objects are made, so a
// document of any length needs only the offsets in memory. The file is a
// temporary one beside its final path and takes that path only when
// committed complete: a run that stops or fails leaves nothing behind, and
// a document already there stays untouched until then.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <vector>

namespace orlin::pdf {

class PdfObjectWriter {
public:
    explicit PdfObjectWriter(const QString &path);
    // Removes the temporary file unless committed.
    ~PdfObjectWriter();

    PdfObjectWriter(const PdfObjectWriter &) = delete;
    PdfObjectWriter &operator=(const PdfObjectWriter &) = delete;

    // Creates the temporary file and writes the header. False with the
    // reason in error().
    bool open();

    // A number for an object that is written later (objects may refer to
    // it before then).
    int newObject();

    // Writes object number (from newObject()) with the given body, e.g.
    // "<< /Type /Page ... >>". False once anything failed.
    bool write(int number, const QByteArray &body);
    // Writes object number as a stream: dictionary entries (without the
    // brackets and /Length) and the stream's bytes as they are stored.
    bool writeStream(int number, const QByteArray &entries, const QByteArray &data);

    // The cross-reference table and trailer naming catalog (and info when
    // not 0), then the file takes its final path. False with the reason.
    bool commit(int catalog, int info);

    bool failed() const { return !error_.isEmpty(); }
    // The first failure, as the system or the writer tells it.
    const QString &error() const { return error_; }

private:
    bool put(const QByteArray &bytes);

    QSaveFile file_;
    qint64 written_ = 0;
    std::vector<qint64> offsets_;  // of object n at n - 1; -1 until written
    QString error_;
};

}  // namespace orlin::pdf
