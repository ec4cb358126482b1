#include "CommandLine.h"

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine c;
    QStringList positional;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        auto value = [&](QString* out) {
            if (i + 1 >= arguments.size()) {
                c.error = QStringLiteral("%1 için değer eksik").arg(a);
                return;
            }
            *out = arguments[++i];
        };
        if (a == QLatin1String("--pdf")) {
            value(&c.pdf);
        } else if (a == QLatin1String("--printer")) {
            value(&c.printer);
        } else if (a == QLatin1String("--wait")) {
            QString w;
            value(&w);
            bool ok = false;
            const int s = w.toInt(&ok);
            if (ok && s >= 0)
                c.waitSeconds = s;
            else if (c.error.isEmpty())
                c.error = QStringLiteral("--wait için geçersiz değer: %1").arg(w);
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            c.help = true;
        } else {
            positional << a;
        }
    }
    if (!positional.isEmpty()) c.mode = positional[0];
    if (positional.size() > 1) c.end = positional[1] == QLatin1String("1");
    return c;
}

QString CommandLine::usage() {
    return QStringLiteral(
        "Kullanım: velkora [MOD [BİTİR]] [--pdf DOSYA] [--printer YAZICI] [--wait SANİYE]\n"
        "\n"
        "MOD:\n"
        "  0  TStokEx.txt dosyasını veri dosyasına yükler (yazdırmaz)\n"
        "  1  Barkod.txt dosyasını yükler ve tüm etiketleri önizler\n"
        "  2  Barkod.txt dosyasını yükler ve tüm etiketleri yazdırır\n"
        "  3  Barkod.txt dosyasını yükler, yazıcı ve adet sorup yazdırır\n"
        "  5  Ayarlar sayfasını açar\n"
        "  6  Kayıt sayfasını açar\n"
        "BİTİR: 1 ise program iş bitince kapanır. Ekran varsa önizleme, yazdırma ve yazıcı seçimi\n"
        "pencereleri gösterilir ve kapanınca program biter; ekran yoksa hiçbir pencere açılmaz.\n"
        "\n"
        "  --pdf DOSYA        etiketleri önizleme ya da yazıcı yerine bu PDF dosyasına yazar\n"
        "  --printer YAZICI   yazdırma dialogu göstermeden bu yazıcıya yazdırır\n"
        "  --wait SANİYE      aynı klasörde süren başka bir toplu işlemi en çok bu kadar bekler (60)\n"
        "\n"
        "Çıkış kodu: 0 tamam; 1 yazdırma bir kontrolde durdu, iptal edildi ya da basılacak etiket yok;\n"
        "2 ekran ya da yazıcı gerekiyor, hatalı argüman; 3 giriş dosyası okunamadı;\n"
        "4 başka bir toplu işlem sürüyor.\n"
        "Sorunun nedeni standart hataya tek satır olarak yazılır.\n");
}
