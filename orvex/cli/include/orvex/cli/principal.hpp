// orvex-cli: the job of the button "Revisar y Generar Archivo para Internet"
// without a window, for accounting software and offices with many clients.
//
// One declaration: the messages are printed as "title: text" and answered OK,
// and the report of a review with errors is printed, on standard output, or
// on standard error with --json, which prints one JSON document instead.
// Several declarations (FILE... or --dir): each is reviewed and built as the
// button does, on --jobs threads; each report is kept in the report folder;
// a summary table ends the run (JSON Lines with --json). Exit status: the
// worst of the declarations (see kAyuda).
#pragma once

namespace orvex::cli {

// Runs orvex-cli on its command line and gives the exit status to end with.
// Options and files that cannot be used end the process at once, with the
// status and the message kAyuda describes.
int Principal(int argc, char** argv);

}  // namespace orvex::cli
