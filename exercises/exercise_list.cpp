#include "exercises/exercise_list.h"

#include <array>

#include "base/cp866_literal.h"

namespace klaviatura {

namespace {

// A literal passed as a template argument becomes an object that lives for the whole
// run, so the table can hold plain views of the bytes.
template <Cp866Literal Text>
constexpr std::string_view kItem = Text.View();

constexpr std::array<std::string_view, kExerciseListLength> kExerciseList = {
    // 1..13: the author credit "В.А.Плотвицын", one character code per item.
    kItem<"130"_cp866>,
    kItem<"46"_cp866>,
    kItem<"128"_cp866>,
    kItem<"46"_cp866>,
    kItem<"143"_cp866>,
    kItem<"171"_cp866>,
    kItem<"174"_cp866>,
    kItem<"226"_cp866>,
    kItem<"162"_cp866>,
    kItem<"168"_cp866>,
    kItem<"230"_cp866>,
    kItem<"235"_cp866>,
    kItem<"173"_cp866>,

    // 14..58, group 1: school words, the town and its neighbours, the subject and what
    // the pupils say of it, English terms, key names, digits and symbols.
    kItem<"Школа"_cp866>,
    kItem<"звоНок"_cp866>,
    kItem<"гоРОД ГусяТИНСК"_cp866>,
    kItem<"Лопухово"_cp866>,
    kItem<"речка МутНЯнка"_cp866>,
    kItem<"Большие Ухабы"_cp866>,
    kItem<"Кривые ОглоБЛИ"_cp866>,
    kItem<"Нижние ГусЯТинки"_cp866>,
    kItem<"осНОВы иНФОРмаТики и вычислительной техники"_cp866>,
    kItem<"НАМ байты не надо - игРУ пОДаваЙ"_cp866>,
    kItem<"ДВОичная сИСТема - это СПЛОШЬ ДВОЙКИ !!"_cp866>,
    kItem<"ЗаЧЕМ учить ЭВМ,она и так ВСЁ ЗНАЕТ ?"_cp866>,
    kItem<"Гусятинская средняя школа номер 3"_cp866>,
    kItem<"А ТЕПЕРЬ НЕМНОГО ПОШПРЕХАЕМ"_cp866>,
    kItem<"English"_cp866>,
    kItem<"Byte"_cp866>,
    kItem<"Enter"_cp866>,
    kItem<"BInary digiT"_cp866>,
    kItem<"mouse"_cp866>,
    kItem<"File"_cp866>,
    kItem<"key"_cp866>,
    kItem<"keybord"_cp866>,
    kItem<"MeMoRy"_cp866>,
    kItem<"DRiVEr"_cp866>,
    kItem<"PaGe"_cp866>,
    kItem<"DeLeTE"_cp866>,
    kItem<"ClipBorD"_cp866>,
    kItem<"Hard Disk"_cp866>,
    kItem<"Floppy Disk"_cp866>,
    kItem<"Bootable Disk"_cp866>,
    kItem<"Standard DOS Memory"_cp866>,
    kItem<"Extended Memory"_cp866>,
    kItem<"Random Access Memory"_cp866>,
    kItem<"Read Only Memory"_cp866>,
    kItem<"Enter - Ввод"_cp866>,
    kItem<"BS - BackSpace - возВРАТ пРОсТРАнства"_cp866>,
    kItem<"Shift - сдвиг"_cp866>,
    kItem<"CapsLock - Capital Letter Lock - фикСАЦия ЗАГЛАВНЫХ букв"_cp866>,
    kItem<"NumLock ( Numeric keys Lock ) - Фиксация ЦифРоВыХ кЛавиШ"_cp866>,
    kItem<"57+75-81/486*239"_cp866>,
    kItem<"56%-98%=_!!!"_cp866>,
    kItem<"34<>65"_cp866>,
    kItem<"72><87"_cp866>,
    kItem<"Ёли-пали,шо ж я наделал ?!!"_cp866>,
    // The misspellings are the joke: the pupil is praised in the worst Russian.
    kItem<"ПаЗДРАВЛЯИМ !!! Ты выПАЛЬНИЛ фсе ЗАДАНЬЯ ЭТАВА урока !!!"_cp866>,
    kItem<"Q"_cp866>,

    // 60..73, group 2: the strict teacher's orders and pseudo-science. The first names
    // a pupil and so has no full stop; 66 is the longest text of all, 60 characters.
    kItem<"ПетрОВ,ВЫНЬте из ушей ДИСКОВОД и слушайТЕ сюда"_cp866>,
    kItem<"Что вы РУгаЕТЕСь,как малыЕ дети."_cp866>,
    kItem<"КОПАть будем от ЗАБОРА и до СЛЕДУЮщей ПЯТНИЦЫ."_cp866>,
    kItem<"Компьютер вам НЕ ТРАКтор,его с ТОЛКАЧА не заводят."_cp866>,
    kItem<"Ток ИДЁТ по проВОДАм СТРОГО в ногу и ПО КОМАНДЕ."_cp866>,
    kItem<"Байт - это ВОСЕМЬ битов,построенных в КОЛОННУ по оДНОМУ."_cp866>,
    kItem<"Пока я ОБЪЯСНЯЮ,ВСЕМ глядеть в доску и на МЕНЯ одноврЕМЕННО."_cp866>,
    kItem<"Сигнал к атаке - ТРИ зелёных СВИСТКА."_cp866>,
    kItem<"Ноль - это ТАКАЯ же единица,только БЕЗ паЛОЧКИ."_cp866>,
    kItem<"Дежурный,ПРОВЕТРИте класс от ЛИШНИХ ЗНАНИЙ."_cp866>,
    kItem<"Мышь за ХВОСТ не ДЁРГать - она от ЭТОГО ЗАВИСАЕТ !!"_cp866>,
    kItem<"Курсор стоит ТАМ,где я его ПОСТАвил,и НИКУДА не мигает."_cp866>,
    kItem<"Кто РАЗговаривает - выйди и ЗАЙДИ обратно МОЛЧА."_cp866>,
    kItem<"Компьютер ВКЛючается,когда я СКАЖУ,а НЕ когда ЕМУ взбредёт."_cp866>,
    kItem<"Q"_cp866>,

    // 75..82, group 3: more of the same, one with algebra in Latin letters.
    kItem<"Я за вас своЮ РАботу делать не собиРАЮсь."_cp866>,
    kItem<"Если A больше B,то B пусть ДОГОНЯет A."_cp866>,
    kItem<"Кто ТАМ смЕЁТСЯ,тот будет СМЕЯться у директора."_cp866>,
    kItem<"Списывать НАДО у ТЕХ,кто ЗНАЕТ,а не у СОСЕДа."_cp866>,
    kItem<"Вы ЧТО,ПЕРВЫЙ раз КлаВИАТУРУ видите ?!"_cp866>,
    kItem<"Завтра ВСЕМ прийти с ДВУМЯ ручками и ОДНОЙ головой."_cp866>,
    kItem<"МОЛчите ГРОМЧЕ,НЕ слышно."_cp866>,
    kItem<"ЭВМ ошибаться НЕ МОЖЕТ,она ВСЕгда ошибается ПРАВИЛЬНО."_cp866>,
    kItem<"Q"_cp866>,

    // 84..93, group 4: more of the same; 86-87, 88-89 and 92-93 are one saying each,
    // broken where the line runs on.
    kItem<"Клавиши НАДО бить,а не ГЛАдить,как котёнка."_cp866>,
    kItem<"А вы и ухом не МОРГНУЛИ."_cp866>,
    kItem<"Компьютер,ТОВАРИЩИ УЧЕНИКИ,думАЕТ ЗА ВАС,"_cp866>,
    kItem<"но отвечать ВАМ."_cp866>,
    kItem<"Дискеты храним в СУХОМ,тёмном,прохлАДНОМ месте,например"_cp866>,
    kItem<"в холодильнике,рядом с КОЛБАСОЙ."_cp866>,
    kItem<"Кто НЕ СПИТ на уроке - тот МЕшает спать ДРУГИМ."_cp866>,
    kItem<"Икс - ЭТО X,а игрек - ЭТО Y,и НЕ СПОРЬТЕ со мной."_cp866>,
    kItem<"Сейчас я вам покажу,как НЕ НАДО делать,"_cp866>,
    kItem<"а потом вы сДЕЛАЕТЕ ТОЧНО ТАК ЖЕ."_cp866>,
    kItem<"Q"_cp866>,

    // 95..106, group 5: four stories of the scout СЕМИПЯДОВ, over 4, 3, 3 and 2 items.
    kItem<"СЕМИПЯДОВ прилёг отдохнуть в штабе ВРАГА."_cp866>,
    kItem<"Он знал,что проснётся через полчаса."_cp866>,
    kItem<"Ровно через полчаса он проснулся."_cp866>,
    kItem<"Знание - СИЛА,решил СЕМИПЯДОВ и заснул ещё на полчаса."_cp866>,

    kItem<"СЕМИПЯДОВ шифровал донесения в ЦЕНТР ДВОИЧНЫМ кодом."_cp866>,
    kItem<"Враги читали их три года."_cp866>,
    kItem<"А в ЦЕНТРЕ ему поставили ДВОЙКУ по инФОРМатике."_cp866>,

    kItem<"СЕМИПЯДОВ почувствовал,что за ним следит МЫШЬ."_cp866>,
    kItem<"Он замер,но мышь дважды щёлкнула у него за спиной."_cp866>,
    kItem<"Так СЕМИПЯДОВ впервые открыл ВРАЖЕСКУЮ папку."_cp866>,

    kItem<"СЕМИПЯДОВ стучал шифровку одним пальцем всю ночь."_cp866>,
    kItem<"Соседи снизу стучали ЕМУ ВСЕМИ ДЕСЯТЬЮ."_cp866>,
    kItem<"Q"_cp866>,

    // 108..120, group 6: four more stories over 2, 2, 2 and 5 items, then the author
    // says goodbye.
    kItem<"СЕМИПЯДОВ очнулся в тёмной КАМЕРЕ."_cp866>,
    kItem<"Щёлкнул затвор - и вылетела ПТИЧКА."_cp866>,

    kItem<"СЕМИПЯДОВ никогда и никому не говорил,что он разведчик."_cp866>,
    kItem<"Даже себе он говорил об этом ШЁПОТОМ."_cp866>,

    kItem<"СЕМИПЯДОВ получил шифровку из ЦЕНТРА."_cp866>,
    kItem<"Прочесть её не смог НИКТО,даже ЦЕНТР."_cp866>,

    kItem<"Однажды ЭВМ попросила СЕМИПЯДОВА нажать ЛЮБУЮ клавишу."_cp866>,
    kItem<"Разведчик всю ночь искал клавишу с надписью ЛЮБАЯ."_cp866>,
    kItem<"Он проверил ВСЕ буквы,цифры и даже пробел."_cp866>,
    kItem<"Под утро он понял,что это ЛОВУШКА ВРАГА."_cp866>,
    kItem<"И,на всякий случай,выдернул ВИЛКУ из розетки."_cp866>,

    kItem<"Вот и всё, ребята ! До новых встреч у компьютера."_cp866>,
    kItem<"Успехов, друзья !!!"_cp866>,
    kItem<"Q1"_cp866>,
};

}  // namespace

std::span<const std::string_view, kExerciseListLength> ExerciseList() { return kExerciseList; }

}  // namespace klaviatura
