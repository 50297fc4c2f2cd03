#include "app/nomusicsource.h"
#include "app/tagdesk.h"
#include "library/libraryfileload.h"
#include "folders/folderimportrun.h"
#include "itunes/itunesimportrun.h"
#include "table/columns.h"

#include <QMessageBox>

void Tagdesk::setUpMusicSources()
{
    // In the order they are preferred: the first one the user has is the
    // user's music source.
    registerMusicSource(itunesImportRun);
    registerMusicSource(folderImportRun);
}

void Tagdesk::registerMusicSource(MusicSourceImport *source)
{
    musicSources.add(source);
    connect(source, &MusicSourceImport::sourceImported, this, [this] {
        showMusicSourceColumn();
        emit musicSourceImported();
    });
}

int Tagdesk::importMusicSource()
{
    MusicSourceImport *source = musicSources.current();
    if (!source) {
        QMessageBox::information(nullptr, noMusicSourceTitle(), noMusicSourceText());
        return -1;
    }
    // A library file being read would empty the library under the import.
    if (fileLoad->loadingFile()) {
        sourceImportPending = true;
        return 0;
    }
    return source->importWhole() ? 0 : -1;
}

void Tagdesk::showMusicSourceColumn()
{
    const MusicSourceImport *source = musicSources.current();
    libraryModel->setHeaderData(ColumnItunes, Qt::Horizontal,
                                source ? source->inSourceHeader() : QString::fromLatin1(columns[ColumnItunes].header));
}
