/*
 * Adds the list entries for the two commands that draw pages: their usage, description, accepted
 * options and the drawsPages mark. Both pass an empty handler, so nothing here can carry the
 * commands out.
 */
#include "cli/Commands.h"

using namespace Qt::StringLiterals;

// The commands that draw pages; tavo-cli lists them and tavo-print runs them.

namespace tavo::cli {

// ReportCommand.cpp defines this same function with a handler, so one program can link only one of
// the two. Usage text and options have to be changed in both.
void addReportCommand(std::vector<Command>& list)
{
    list.push_back({u"report"_s,
                    u"report --facility F --insp T --level L --node ID [--tab 1|2] --out FILE.pdf "
                    "[--db PATH | --server]"_s,
                    u"writes the table \"Print Report\" shows for the node as a PDF file"_s,
                    {{u"db"_s, u"facility"_s, u"insp"_s, u"level"_s, u"node"_s, u"tab"_s, u"out"_s},
                     {u"server"_s}},
                    {},
                    /*drawsPages=*/true});
}

void addBookCommand(std::vector<Command>& list)
{
    list.push_back({u"book"_s,
                    u"book --facility F --insp T --out FILE.pdf [--db PATH | --server]"_s,
                    u"writes the inspection report book: cover, contents and every evaluation "
                    "table of the facility as one PDF file"_s,
                    {{u"db"_s, u"facility"_s, u"insp"_s, u"out"_s}, {u"server"_s}},
                    {},
                    /*drawsPages=*/true});
}

} // namespace tavo::cli
