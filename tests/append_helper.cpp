// Appends records until killed and prints the total as it goes. Used to check
// what a killed run leaves in the file.
//   append_helper FILE            batches of 1000, total printed after each commit
//   append_helper FILE replace    one replacement of every record, never finished;
//                                 the total posted so far is printed every 1000
#include "records/RecordTable.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace {
void appendThousand(RecordTable& table, long from) {
    for (int i = 0; i < 1000; ++i) {
        table.append();
        table.setField(Field::NM, QString::number(from + i));
        table.setField(Field::TN, QStringLiteral("Şeker"));
        table.post();
    }
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    RecordTable table;
    table.open(QString::fromLocal8Bit(argv[1]));
    long total = 0;
    if (argc > 2 && std::strcmp(argv[2], "replace") == 0) {
        table.replaceAll([&](RecordTable& t) {
            for (;;) {
                appendThousand(t, total);
                total += 1000;
                std::printf("%ld\n", total);
                std::fflush(stdout);
            }
        });
        return 1;
    }
    for (;;) {
        {
            RecordTable::Batch batch(table);
            appendThousand(table, total);
            batch.commit();
        }
        total += 1000;
        std::printf("%ld\n", total);
        std::fflush(stdout);
    }
}
