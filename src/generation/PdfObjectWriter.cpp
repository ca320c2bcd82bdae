/*
 * Writes a PDF through a QSaveFile in one pass. open() must come first and writes the header.
 * newObject() hands out numbers, and write() or writeStream() record each object's byte offset
 * from the running count written_ before emitting it. commit() comes last: it builds the
 * cross-reference table and trailer from those offsets, then lets the file take its final path.
 * All output goes through put(), so the first failure sets error_ and cancels the file, and every
 * later call returns false.
 */
#include "PdfObjectWriter.h"

#include "imageio/ImageWriter.h"

namespace orlin::pdf {

PdfObjectWriter::PdfObjectWriter(const QString &path) : file_(path) {}

PdfObjectWriter::~PdfObjectWriter()
{
    if (file_.isOpen())
        file_.cancelWriting();
}

bool PdfObjectWriter::open()
{
    if (!imageio::openForReplacing(file_, &error_)) {
        if (error_.isEmpty())
            error_ = QStringLiteral("the file could not be created");
        return false;
    }
    // The second line's bytes above 127 mark the file as binary for tools
    // that guess.
    return put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

int PdfObjectWriter::newObject()
{
    // The number is the new size, so the first call gives 1, leaving 0 for the xref's free head
    // entry.
    offsets_.push_back(-1);
    return int(offsets_.size());
}

bool PdfObjectWriter::write(int number, const QByteArray &body)
{
    if (failed())
        return false;
    // Rejects 0, numbers never handed out, and a second write of a number, since the xref holds
    // exactly one offset per object.
    if (number < 1 || number > int(offsets_.size()) || offsets_[size_t(number - 1)] >= 0) {
        error_ = QStringLiteral("object %1 is unknown or written twice").arg(number);
        return false;
    }
    // The offset is taken before put(), so it points at the "n 0 obj" line, the byte where the
    // xref says the object begins.
    offsets_[size_t(number - 1)] = written_;
    return put(QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n");
}

bool PdfObjectWriter::writeStream(int number, const QByteArray &entries, const QByteArray &data)
{
    // /Length counts only data's bytes, not the newline before endstream: 5000 bytes of JPEG give
    // /Length 5000.
    QByteArray body = "<< " + entries + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n";
    // Reserving room for data and the closing keyword lets the appends below fill the buffer
    // without regrowing it.
    body.reserve(body.size() + data.size() + 11);
    body += data;
    body += "\nendstream";
    return write(number, body);
}

bool PdfObjectWriter::commit(int catalog, int info)
{
    if (failed())
        return false;
    // startxref must name the byte where "xref" begins, which is the count of bytes written so
    // far.
    const qint64 xref = written_;
    // The subsection covers objects 0 to n, so its count and /Size are n + 1: three objects give
    // "0 4".
    QByteArray table = "xref\n0 " + QByteArray::number(qint64(offsets_.size()) + 1) + "\n0000000000 65535 f \n";
    for (const qint64 offset : offsets_) {
        // Every entry is 20 bytes. An object never written is listed free.
        table += offset < 0 ? QByteArray("0000000000 00000 f \n")
                            : QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    table += "trailer\n<< /Size " + QByteArray::number(qint64(offsets_.size()) + 1) + " /Root " +
             QByteArray::number(catalog) + " 0 R";
    if (info > 0)
        table += " /Info " + QByteArray::number(info) + " 0 R";
    table += " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    if (!put(table))
        return false;
    // Only here does the temporary file replace the final path; if this fails, a file already
    // there keeps its old content.
    if (!file_.commit()) {
        error_ = file_.error() != QFileDevice::NoError ? file_.errorString()
                                                       : QStringLiteral("the new file could not take its place");
        return false;
    }
    return true;
}

bool PdfObjectWriter::put(const QByteArray &bytes)
{
    if (failed())
        return false;
    QString reason;
    if (!imageio::writeAll(file_, bytes, &reason)) {
        error_ = reason.isEmpty() ? QStringLiteral("the file could not be written") : reason;
        // Cancelling at the first failed write discards the partial file, and the now non-empty
        // error_ makes failed() stop every later call.
        file_.cancelWriting();
        return false;
    }
    written_ += bytes.size();
    return true;
}

}  // namespace orlin::pdf
