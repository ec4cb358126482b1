#include "CommandLine.h"

CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine c;
    QStringList positional;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        auto value = [&](QString* out) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                if (c.error.isEmpty()) c.error = QStringLiteral("%1 için değer eksik").arg(a);
                ++i;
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
            if (ok && s >= 0 && s <= kMaxWaitSeconds)
                c.waitSeconds = s;
            else if (c.error.isEmpty() && !w.isNull())
                c.error = QStringLiteral("--wait için geçersiz değer: %1 (0 ile %2 arası saniye verin)")
                              .arg(w)
                              .arg(kMaxWaitSeconds);
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            c.help = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            // A mistyped option must not turn into a print on the default printer.
            if (c.error.isEmpty()) c.error = QStringLiteral("Bilinmeyen seçenek: %1").arg(a);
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
        "  --pdf DOSYA        etiketleri önizleme ya da yazıcı yerine bu PDF dosyasına yazar; eski DOSYA\n"
        "                     silinir, yalnızca etiket yazılırsa yeniden oluşur. Veriler klasörü ve\n"
        "                     programın kendi dosyaları (.ini, .rtm, Barkod.txt ...) verilemez.\n"
        "  --printer YAZICI   yazdırma dialogu göstermeden bu yazıcıya yazdırır\n"
        "  --wait SANİYE      aynı klasörde süren başka bir toplu işlemi en çok bu kadar bekler\n"
        "                     (0 ile 86400 arası, varsayılan 60)\n"
        "\n"
        "Barkod.txt ve TStokEx.txt düzenli bir dosya olmalı, en çok 64 MB. Yükleme ya tamamen olur ya\n"
        "hiç olmaz: yarıda kalan bir iş veri dosyasında eski kayıtları bırakır.\n"
        "\n"
        "Çıkış kodu:\n"
        "  0  tamam\n"
        "  1  yazdırma bir kontrolde durdu, iptal edildi ya da yazdırılacak etiket yok (rapor türü\n"
        "     geçersiz; --pdf, --printer ya da ekransız 2 ile Barkod.txt yok ya da boş)\n"
        "  2  ekran ya da yazıcı gerekiyor, ya da argümanlar hatalı\n"
        "  3  giriş dosyası okunamadı ya da geçersiz; kayıtlar değişmedi\n"
        "  4  aynı program klasöründe başka bir toplu işlem sürüyor\n"
        "  5  veri dosyası kullanılamıyor (bozuk, kilitli, salt okunur, disk dolu)\n"
        "  6  tamam, ama bazı etiketlerde \"BARKOD HATASI\" yazıyor\n"
        "Sorunun nedeni standart hataya tek satır olarak yazılır.\n");
}
