/*
 * Connects the BPM level commands, typed BPM edits and the range dialog. Each level command passes
 * its kind and action text to changeLevel. changeLevel applies levelChange to each selected song
 * inside one Step and Batch, counts the songs that stay locked or unchanged, and reports them in
 * the status bar.
 */
#include "app/messagetimes.h"
#include "app/tagdesk.h"
#include "app/bpmrangedialog.h"
#include "library/bpmrange.h"
#include "library/lockedkept.h"
#include "library/songstore.h"

void Tagdesk::setUpLevelCommands()
{
    connect(libraryModel, &LibraryModel::bpmEdited, this, &Tagdesk::bpmEdited);
    connect(actionDouble_BPM, &QAction::triggered, this, &Tagdesk::doubleBpm);
    connect(actionHalve_BPM, &QAction::triggered, this, &Tagdesk::halveBpm);
    connect(actionUse_Alternative_BPM, &QAction::triggered, this, &Tagdesk::useAlternativeBpm);
    connect(actionBPM_x_3_2, &QAction::triggered, this, &Tagdesk::threeHalvesBpm);
    connect(actionBPM_x_2_3, &QAction::triggered, this, &Tagdesk::twoThirdsBpm);
    connect(actionBPM_Range, &QAction::triggered, this, &Tagdesk::bpmRange);
}

// Each command passes its action's text as the name of the store step.
void Tagdesk::doubleBpm() { changeLevel(LevelCommand::Double, actionDouble_BPM->text()); }
void Tagdesk::halveBpm() { changeLevel(LevelCommand::Halve, actionHalve_BPM->text()); }
void Tagdesk::useAlternativeBpm() { changeLevel(LevelCommand::UseAlternative, actionUse_Alternative_BPM->text()); }
void Tagdesk::threeHalvesBpm() { changeLevel(LevelCommand::ThreeHalves, actionBPM_x_3_2->text()); }
void Tagdesk::twoThirdsBpm() { changeLevel(LevelCommand::TwoThirds, actionBPM_x_2_3->text()); }

void Tagdesk::bpmRange()
{
    BpmRangeDialog dialog(preferredBpmRange(), this);
    // The preferred range changes only when the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted)
        setPreferredBpmRange(dialog.range());
}

// A BPM the user typed (the model has settled the song's level) is a change
// to save.
void Tagdesk::bpmEdited(const std::string &) { modified = true; }

void Tagdesk::changeLevel(LevelCommand command, const QString &name)
{
    // One announcement for the lot, so the table re-sorts once.
    SongStore &store = SongStore::library();
    SongStore::Step step(store, name);
    SongStore::Batch batch(store);
    // Counts only selected songs still found in the library.
    int selected = 0;
    int kept = 0;
    int locked = 0;
    for (const std::string &key : selectedSongKeys()) {
        const DBelement *record = store.find(key);
        if (!record)
            continue;
        ++selected;
        // levelChange decides from the song's current levels and its lock alone.
        const LevelOutcome outcome = levelChange(command, record->levels(), record->bpmLocked());
        if (outcome.kind == LevelOutcome::Kind::Locked) {
            ++locked;
            continue;
        }
        if (outcome.kind == LevelOutcome::Kind::Unchanged) {
            ++kept;
            continue;
        }
        // The change stores the computed levels as they are.
        store.change(key, [&outcome](DBelement &song) { song.setLevels(outcome.levels); });
        // Set only when some song actually changes.
        modified = true;
    }
    QStringList told;
    // With 5 songs selected, 2 unchanged and 1 locked, the status reads "2 of 5 songs kept their
    // BPM…" then the locked text, joined by "; ".
    if (kept)
        told << QStringLiteral("%1 of %2 songs kept their BPM: nothing to change, or outside %3")
                    .arg(kept)
                    .arg(selected)
                    .arg(bpmRangeText(BpmRange()));
    if (locked)
        told << lockedKeptText(locked);
    if (!told.isEmpty())
        statusbar->showMessage(told.join(QStringLiteral("; ")), songMessageMs);
}
