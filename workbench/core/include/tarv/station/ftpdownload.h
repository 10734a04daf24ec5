// The download source of the station-file thread: fetches the files of the
// chosen FTP entry one by one, in list order, and joins them into the
// entry's save-as file, which the thread then converts as MCC-format input.
//
// The save-as file holds the downloaded files one after the other, every
// line of each (the last one too, with or without its line end) ending in
// CRLF, each file followed by an empty line. It is written as the files
// arrive (none is held in memory) and replaced only when every file has
// arrived: any failure or stop leaves the old one whole. Each file passes
// through "FtpTmp.$$$" beside the save-as file, which is removed afterwards.
// The whole download is bounded by the FTP layer's caps (256 MB, 30
// minutes).
//
// The password is the credentials store's for the entry's name when the
// store holds one, otherwise the entry's own (an older configuration). It
// never reaches a status message.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tarv/config/credentials.h"
#include "tarv/station/ftpclient.h"
#include "tarv/station/mkstnthread.h"
#include "tarv/common/mytypes.h"
#include "tarv/station/stationfiles.h"

namespace tarv {

// Name of the working file of one downloaded file, beside the save-as file.
inline constexpr std::string_view FtpTmpName = "FtpTmp.$$$";

// The last line of a download that a password file stopped.
inline constexpr std::string_view FtpNotStarted = "The FTP download was not started.";

// The pieces of a ";"-separated list, as they stand (no trimming): the piece
// before each ";" in turn, the text after it (at most 9999 characters) going
// on; the rest after the last ";" when not empty. "a;;b" gives "a", "", "b".
std::vector<std::string> CnvFileList(std::string_view InString);

// The download (in the calling thread, the worker): sends its status
// messages and returns false when the run must end. Empty pieces of the file
// list are skipped. A stop ends it without a message. Failures and their
// messages:
//   no file in the list               "The FTP configuration " + name + " names no file to download."
//                                     (before anything is sent or touched)
//   host, user or password unusable   "Invalid information for FTP connection"
//   ASCII type cannot be set          "Error occurred while attempting to set file type to ASCII."
//   connect fails                     "Unable to connect to the FTP server " + host + "."
//   login refused                     "The FTP server " + host + " refused the login of user " + user + "."
//   a file cannot be fetched or read  "Error occurred while attempting to retrieve data."
//   the files pass the size cap       "The download was stopped at " + file + ": the files to
//                                     download hold more than 256 MB."
//   the download passes the time cap  "The download was stopped at " + file + ": it took longer
//                                     than 30 minutes."
//   save-as file cannot be written    "Error occurred while opening file for ftp transfer."
// The failures of the connection and of a file are followed by a line from
// the client that names the cause.
bool GetFileViaFTP(const TMakeStnInfo& Info, FtpClient& Client, const TCredentialStore& Store,
                   const StatusSender& Send, const StopRequested& Stop,
                   const FtpLimits& Limits = DefaultFtpLimits());

// The download source to hand to the station-file thread: the client is
// MakeStnInfo's FtpComponent, or one on the platform's FTP layer when that is
// not set; the passwords come from the credentials file, read when the
// download starts.
// A password file that is refused or cannot be read ends the download
// before the connection is opened: its reason (for a refused file, the file
// and the mend; else "Error reading the FTP password file " + its path),
// then FtpNotStarted.
FtpDownload FtpDownloadSource(std::filesystem::path CredentialsFile = CredentialsFileName(),
                              FtpLimits Limits = DefaultFtpLimits());

}  // namespace tarv
