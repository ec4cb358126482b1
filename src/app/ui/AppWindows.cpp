#include "AppWindows.h"

#include "docmodule/ui/Tbar_yazdir1.h"
#include "docmodule/ui/Tvanto_bar.h"
#include "erp/ErpPasswords.h"
#include "erp/ui/Teta_sql1.h"
#include "erp/ui/Teta_sql_cari_sec.h"
#include "erp/ui/Teta_sql_siparis_sec.h"
#include "erp/ui/Tetabar2stokAl.h"
#include "erp/ui/Tfiyat_sec.h"
#include "erp/ui/Tsql_ayarlari.h"
#include "numbering/ui/Tean_x_numarator.h"
#include "numbering/ui/Tnumfrom.h"
#include "printing/ui/Tyazici_sec.h"
#include "records/ui/Tfind_rec.h"
#include "records/ui/Tgrup_islemleri.h"
#include "records/ui/Tinput_form.h"

AppWindows::AppWindows(UiContext& ctx, const QStringList& arguments)
    : m_passwords(ctx.credentials ? std::make_unique<ErpPasswords>(*ctx.credentials)
                                  : std::make_unique<ErpPasswords>(CredentialStore::system())) {
    m_barform = std::make_unique<Tbarform>(ctx, arguments);
    Tbarform* main = m_barform.get();
    auto make = [&](const char* className, auto* w) {
        m_order << QString::fromLatin1(className);
        w->setWindowModality(Qt::ApplicationModal);
        return w;
    };
    m_order << QStringLiteral("Tbarform");
    Forms f;
    f.input_form = make("Tinput_form", new Tinput_form(main));
    f.grup_islemleri = make("Tgrup_islemleri", new Tgrup_islemleri(main));
    f.find_rec = make("Tfind_rec", new Tfind_rec(main));
    f.numfrom = make("Tnumfrom", new Tnumfrom(ctx, main));
    f.vanto_bar = make("Tvanto_bar", new Tvanto_bar(ctx, *main, main));
    f.bar_yazdir1 = make("Tbar_yazdir1", new Tbar_yazdir1(ctx, main));
    f.yazici_sec = make("Tyazici_sec", new Tyazici_sec(main));
    f.ean_x_numarator = make("Tean_x_numarator", new Tean_x_numarator(ctx, main));
    f.eta_sql1 = make("Teta_sql1", new Teta_sql1(ctx, *main, *m_passwords, main));
    f.fiyat_sec = make("Tfiyat_sec", new Tfiyat_sec(ctx, main));
    f.eta_sql1->setPriceChoice(*f.fiyat_sec);
    f.eta_sql_cari_sec = make("Teta_sql_cari_sec", new Teta_sql_cari_sec(ctx, *main, *m_passwords, main));
    f.sql_ayarlari = make("Tsql_ayarlari", new Tsql_ayarlari(ctx, *m_passwords, main));
    f.eta_sql_siparis_sec =
        make("Teta_sql_siparis_sec", new Teta_sql_siparis_sec(ctx, *main, *m_passwords, main));
    f.etabar2stokAl = make("Tetabar2stokAl", new Tetabar2stokAl(ctx, *main, *m_passwords, main));
    main->setForms(f);
}

AppWindows::~AppWindows() = default;
