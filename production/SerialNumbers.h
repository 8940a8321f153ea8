// Serial-number files: the record of every number ever burned into a chip. The
// reader, the proposal of the next free numbers, the line zapping adds per
// sensor, and the rewrite that adds those lines without ever damaging the file.
// Everything works on plain text and values so it can be checked without a display.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "production/FileAccess.h"

constexpr const char* kSnKeyLine21A  = "KRV21A_SN_FILE";
constexpr const char* kSnKeyLine31A  = "KRV31A_SN_FILE";
constexpr const char* kZapErrorMark  = "ZAP ERROR!!!!-";
constexpr int         kSnHistoryLines = 10;
// The chip holds 24 bits, and a chip whose fuses are all intact reads all ones:
// that number is no chip's, and burning it would blow no fuse at all.
constexpr int64_t     kSnUnprogrammed = 0xFFFFFF;
constexpr int64_t     kSnLargest      = kSnUnprogrammed - 1;   // the largest number given out
// A line the zapping log shows is cut after this many bytes and marked so:
// real records are well below it, and one line of many megabytes would hold
// the window for minutes.
constexpr size_t      kSnShownLineMax = 300;
constexpr const char* kSnCutMark      = " [... line cut]";
// Stands in for the first digit of a record while the rest of it is written:
// a line starting with it holds no serial number for the proposal, so a
// record cut off halfway never reads as a smaller number.
constexpr char kSnHeldBack = '?';
// How long a zapping waits for the serial-number file while another station
// adds its records (two chips take about 1.2 s to burn).
constexpr int         kSnLockWaitMs   = 10000;

// One line of a serial-number file as stored: its text and its own line end
// ("\r\n", "\n", "\r", or empty for a last line without one).
struct sSnLine {
    std::string text;
    std::string end;
};

// Splits a file's bytes into lines the way the toolkit's text file does: CR LF,
// LF and a lone CR each end a line, and a final line end adds no empty line.
std::vector<sSnLine> SplitSnLines(const std::string& bytes);

// The key line a file of this kind must start with (KRV-31A or any other kind,
// which counts as KRV-21A).
const char* SnKeyLine(bool krv31a);
// True when line 1, read as text (a UTF-8 byte-order mark does not count), is
// exactly the key line.
bool HasSnKeyLine(const std::vector<sSnLine>& lines, bool krv31a);

// The decimal number that starts the line's first ";" field: leading blanks
// are skipped, reading stops at the first character that is not a digit.
// Values beyond what any chip could hold are clamped, not wrapped. Nothing
// when the field holds no digit there, or a sign (no serial number is written
// with one, and "-1" would give out 0 and 1 again): such a line records no number.
std::optional<int64_t> LastSnNumber(const std::string& line);

enum class eSnProposal {
    Proposed,
    NotRecognized,   // wrong or missing key line: the file is not of this kind
    TooLarge,        // a proposed number would pass kSnLargest
    NoLastNumber,    // the last record line does not start with a number
    CutOff,          // the last record line starts with kSnHeldBack: a zapping
                     // was cut off while it wrote its records
};

struct sSnProposal {
    eSnProposal result = eSnProposal::NotRecognized;
    int64_t  lastNumber = 0;
    uint32_t proposed[2] = {0, 0};    // valid for populated sensors after Proposed
    std::vector<std::string> history; // up to the last ten lines, oldest first, as SnShownLine shows them
};

// A line as the zapping log shows it: cut after kSnShownLineMax bytes (never
// inside a UTF-8 character) and marked with kSnCutMark.
std::string SnShownLine(const std::string& text);

// The next free numbers after the file's last record: one per populated sensor,
// sensor 0 first; on KRV-31A no number with bit 7 (128) set is given out. Empty
// lines at the end of the file are no records; a file with no record after its
// key line starts at 1.
sSnProposal ProposeSerials(const std::vector<sSnLine>& lines, bool krv31a, const bool (&populated)[2]);

// The text the zapping log shows after a proposal.
std::string SnProposalLogText(const sSnProposal& proposal, const bool (&populated)[2]);

// One record line, without its line end:
// serial;YYYY-MM-DD - HH:MM:SS;chip;socket;operator;customer;[ZAP ERROR!!!!-]comment
// A line break or other control character typed or pasted into the operator,
// customer or comment text becomes a blank: it would end the record early
// and start a line that the next proposal may read as the last number. So do
// the Unicode line and paragraph separators and the bidirectional controls,
// which make an editor show a line break, or the fields in another order.
std::string SnRecordLine(uint32_t serial, const std::tm& when, bool krv31a, unsigned socket,
                         const std::string& operatorName, const std::string& customer,
                         const std::string& comment, bool zapError);

// The file's bytes with the record lines added, each ending in CR LF. Every old
// line keeps its bytes and its own line end; an old last line without one gets
// CR LF, so the first new record does not run on from it.
std::string AppendSnRecords(const std::string& oldBytes, const std::vector<std::string>& records);

// The lines of a file that a proposal looks at, as SplitSnLines gives them:
// line 1 (the key line), the last ten lines, and the last line that is not
// empty and the last that is not blank, each with the nine lines before it.
// A proposal made from these is the one made from every line, while the cost
// stays that of the file's bytes however many lines it has (a file of nothing
// but line ends, for one).
std::vector<sSnLine> SnProposalLines(const std::string& bytes);

// What a file holds of one record of a zapping whose outcome it could not
// take: the record as it should read, only as it was entered before the burn
// (marked kZapErrorMark, though its chip read the number back), both of them,
// or neither.
enum class eSnRecordHeld { Settled, Marked, Twice, Missing };

// For each record, `entered[i]` as it went into the file before the burn and
// `outcome[i]` as it should read now: what the file's bytes hold of it, as
// whole lines.
std::vector<eSnRecordHeld> SnRecordsHeld(const std::string& bytes, const std::vector<std::string>& entered,
                                         const std::vector<std::string>& outcome);

// --- Files. Errors come back as a text for the technician; empty means success.

// Whether records could be added to `path` now: it is a readable regular file
// starting with the key line of the kind, and this user may write it in place.
std::string CheckSnFileWritable(const std::string& path, bool krv31a);

// Adds the records at the end of the file, in place and under its lock
// (cLineJournal, FileAccess.h), so records that stations add at the same
// time all stay: unless the result is Replaced, `error` says what went wrong.
eReplaceEnd AddSnRecords(const std::string& path, const std::vector<std::string>& records, std::string& error);

// The record of one zapping, held from just before the first fuse is blown
// until its lines are in the file. The file stays locked all that time, so
// no other station can give out the same numbers in between. The records are
// in the file, on the disk, before the first fuse, each marked as a failed
// zap until its chip reads back its number: whenever the station stops (a
// crash, a kill, a power cut), the next proposal comes after every number
// that may have reached a fuse, and nothing is left beside the file.
class cSnRecording {
public:
    cSnRecording() : m_journal(kSnHeldBack) {}

    // Locks the file and checks, at the last moment before anything is
    // burned, that the numbers may still be burned: the file starts with the
    // key line of the kind and holds exactly `expected` (what the proposal
    // read, or what this program last wrote into it; anything else means
    // another station has given out numbers since). `keepWaiting` is called
    // while another station holds the lock; false gives up. Returns "" when
    // the chips may be burned, else why not; the file is unchanged and
    // unlocked then.
    std::string Begin(const std::string& path, bool krv31a, const std::string& expected,
                      int waitMs = kSnLockWaitMs, const std::function<bool()>& keepWaiting = nullptr);
    // Puts the records into the file, each as it reads when its zap fails.
    // Returns "" once they are on the disk: only then may a fuse be blown.
    // Else the file is as it was, where it can be, and unlocked.
    std::string Enter(const std::vector<std::string>& unconfirmed);
    // For a zapping tried again: takes up the records the first try entered,
    // as they read now (still the last lines of the file, which the check of
    // Begin makes sure of). Their numbers stand already; "" when they are
    // there, else why not, and the file is unlocked.
    std::string Resume(const std::vector<std::string>& records);
    // Gives the records their outcome (each the one entered, or the same
    // without kZapErrorMark) and releases the file. Returns "" or what went
    // wrong; the file then still holds the records as entered, or both forms.
    std::string Settle(const std::vector<std::string>& records);
    // Gives up before anything was entered: the file is unlocked, as it was.
    void Abandon() { m_journal.File().Unlock(); }
    // What the file holds now.
    const std::string& Bytes() { return m_journal.File().Bytes(); }

private:
    cLineJournal m_journal;
};

// The folder of a kind's serial-number files on the production drive mounted at
// `driveRoot`: <driveRoot>/Proyectos/KRV-21A/08_Produccion/Serial_Numbers/ (KRV-31A likewise).
std::string SnDefaultFolder(const std::string& driveRoot, bool krv31a);
