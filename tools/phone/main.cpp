/*
 * Parses the arguments after the program name and runs listen or sync, returning its status as the
 * exit code.
 */
#include "listen.h"
#include "phoneoptions.h"
#include "phonesync.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    PhoneOptions options;
    QString error;
    // Bad arguments print the error and the usage to stderr and exit with 2; help goes to stdout
    // with 0.
    if (!parsePhoneOptions(app.arguments().mid(1), &options, &error)) {
        std::fprintf(stderr, "velmora-phone: %s\n%s", error.toLocal8Bit().constData(), phoneUsage);
        return 2;
    }
    if (options.command == PhoneOptions::Help) {
        std::fputs(phoneUsage, stdout);
        return 0;
    }
    return options.command == PhoneOptions::Listen ? listenForDesktop(options.timeoutMs) : syncWithDesktop(options);
}
