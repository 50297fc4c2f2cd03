/*
 * Asks for a BPM range in two spin boxes seeded from the given range, and returns their values
 * through range(). OK runs the overridden accept(), which keeps the dialog open with a warning
 * while the highest is below the lowest, so an accepted dialog never holds crossed ends.
 */
#include "app/bpmrangedialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMessageBox>
#include <QSpinBox>

BpmRangeDialog::BpmRangeDialog(const BpmRange &range, QWidget *parent)
    : QDialog(parent), lowBox(new QSpinBox(this)), highBox(new QSpinBox(this))
{
    setWindowTitle(tr("BPM Range"));
    // A default-built BpmRange gives the bounds that both boxes share.
    const BpmRange full;
    lowBox->setObjectName(QStringLiteral("lowBox"));
    highBox->setObjectName(QStringLiteral("highBox"));
    // Either end takes any tempo while it is typed; crossed ends are refused
    // on OK with a word, rather than one of them quietly changed.
    lowBox->setRange(full.low, full.high);
    highBox->setRange(full.low, full.high);
    lowBox->setValue(range.low);
    highBox->setValue(range.high);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // This goes to this class's accept, so OK passes through the crossed-ends check.
    connect(buttons, &QDialogButtonBox::accepted, this, &BpmRangeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QFormLayout(this);
    layout->addRow(tr("Lowest BPM"), lowBox);
    layout->addRow(tr("Highest BPM"), highBox);
    layout->addRow(buttons);
}

BpmRange BpmRangeDialog::range() const { return {lowBox->value(), highBox->value()}; }

void BpmRangeDialog::accept()
{
    if (highBox->value() < lowBox->value()) {
        QMessageBox::warning(this, tr("BPM Range"),
                             tr("The highest BPM (%1) is below the lowest (%2). Raise the highest or lower the "
                                "lowest.")
                                 .arg(highBox->value())
                                 .arg(lowBox->value()));
        // Focus goes to the high box, the end the message asks to raise first.
        highBox->setFocus();
        return;
    }
    QDialog::accept();
}
