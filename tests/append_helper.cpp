// Appends records in batches until killed; prints the total after each
// committed batch. Used to check that a killed run keeps what it committed.
#include "records/RecordTable.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    RecordTable table;
    table.open(QString::fromLocal8Bit(argv[1]));
    long total = 0;
    for (;;) {
        {
            RecordTable::Batch batch(table);
            for (int i = 0; i < 1000; ++i) {
                table.append();
                table.setField(Field::NM, QString::number(total + i));
                table.setField(Field::TN, QStringLiteral("Şeker"));
                table.post();
            }
        }
        total += 1000;
        std::printf("%ld\n", total);
        std::fflush(stdout);
    }
}
