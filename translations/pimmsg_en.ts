<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ja">
<context>
    <name>MessageFollower</name>
    <message>
        <source>ﾒｯｾｰｼﾞﾌｧｲﾙが変更されたら読み直す(&amp;W)</source>
        <translation>Reload the message file &amp;when it changes</translation>
    </message>
    <message>
        <source>ﾒｯｾｰｼﾞﾌｧｲﾙ %1 が他のﾌﾟﾛｸﾞﾗﾑで変更されました。
編集中のﾒｯｾｰｼﾞは保存されていません。</source>
        <translation>The message file %1 was changed by another program.
Your edits to the messages are not saved.</translation>
    </message>
    <message>
        <source>編集を残す(&amp;K)</source>
        <translation>&amp;Keep my edits</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙの内容にする(&amp;F)</source>
        <translation>Reload from &amp;file</translation>
    </message>
</context>
<context>
    <name>SettingsColorPage</name>
    <message>
        <source>色の設定</source>
        <translation>Colors</translation>
    </message>
    <message>
        <source>全体の背景色(&amp;G)...</source>
        <translation>Back&amp;ground...</translation>
    </message>
    <message>
        <source>ボタンの背景色(&amp;P)...</source>
        <translation>Button &amp;panel...</translation>
    </message>
    <message>
        <source>ﾒｯｾｰｼﾞの背景色(&amp;M)...</source>
        <translation>&amp;Message panel...</translation>
    </message>
    <message>
        <source>デフォルト(&amp;S)</source>
        <translation>&amp;Default</translation>
    </message>
</context>
<context>
    <name>SettingsFeedPage</name>
    <message>
        <source>ﾌｨｰﾄﾞ</source>
        <translation>Feeds</translation>
    </message>
    <message>
        <source>ﾌｨｰﾄﾞのｱﾄﾞﾚｽ</source>
        <translation>Feed addresses</translation>
    </message>
    <message>
        <source>追加(&amp;D)</source>
        <translation>A&amp;dd</translation>
    </message>
    <message>
        <source>ｱﾄﾞﾚｽ</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>状態</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>変更(&amp;E)</source>
        <translation>R&amp;eplace</translation>
    </message>
    <message>
        <source>削除(&amp;X)</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <source>取得間隔の設定</source>
        <translation>Fetch interval</translation>
    </message>
    <message>
        <source>分</source>
        <translation>min</translation>
    </message>
    <message>
        <source>記事数の設定</source>
        <translation>Headlines</translation>
    </message>
    <message>
        <source>件/ﾌｨｰﾄﾞ</source>
        <translation>per feed</translation>
    </message>
    <message>
        <source>行頭に[ﾌｨｰﾄﾞ名]を付ける(&amp;T)</source>
        <translation>Begin with the [feed &amp;title]</translation>
    </message>
    <message>
        <source>表示するﾒｯｾｰｼﾞ</source>
        <translation>Messages shown</translation>
    </message>
    <message>
        <source>ﾒｯｾｰｼﾞﾌｧｲﾙ(&amp;M)</source>
        <translation>&amp;Message file</translation>
    </message>
    <message>
        <source>ﾌｨｰﾄﾞ(&amp;F)</source>
        <translation>&amp;Feeds</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙとﾌｨｰﾄﾞ(&amp;B)</source>
        <translation>&amp;Both</translation>
    </message>
    <message>
        <source>ﾌｨｰﾄﾞのｱﾄﾞﾚｽにできません: %1</source>
        <translation>Cannot use this as a feed address: %1</translation>
    </message>
    <message>
        <source>このﾌｨｰﾄﾞはすでにあります: %1</source>
        <translation>This feed is already in the list: %1</translation>
    </message>
</context>
<context>
    <name>SettingsFormatPage</name>
    <message>
        <source>ﾒｯｾｰｼﾞの書式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>ﾌｫﾝﾄの指定(&amp;F)...</source>
        <translation>Message &amp;font...</translation>
    </message>
    <message>
        <source>３Ｄ文字の設定</source>
        <translation>3-D lettering</translation>
    </message>
    <message>
        <source>文字に影を付ける(&amp;H)</source>
        <translation>S&amp;hadowed letters</translation>
    </message>
    <message>
        <source>凹文字(&amp;D)</source>
        <translation>&amp;Sunken</translation>
    </message>
    <message>
        <source>凸文字(&amp;U)</source>
        <translation>&amp;Raised</translation>
    </message>
    <message>
        <source>影の色(&amp;C)...</source>
        <translation>Shadow &amp;color...</translation>
    </message>
    <message>
        <source>デフォルト(&amp;S)</source>
        <translation>&amp;Default</translation>
    </message>
</context>
<context>
    <name>SettingsMessagePage</name>
    <message>
        <source>ﾒｯｾｰｼﾞの編集</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>TXTﾌｧｲﾙの指定・編集</source>
        <translation>Message file</translation>
    </message>
    <message>
        <source>参照(&amp;R)...</source>
        <translation>B&amp;rowse...</translation>
    </message>
    <message>
        <source>保存(&amp;S)...</source>
        <translation>&amp;Save...</translation>
    </message>
    <message>
        <source>文字ｺｰﾄﾞ(&amp;E)</source>
        <translation>&amp;Encoding</translation>
    </message>
    <message>
        <source>自動</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source> 「%1」</source>
        <translation> &quot;%1&quot;</translation>
    </message>
    <message>
        <source>  ほか %1 文字
</source>
        <translation>  and %1 more
</translation>
    </message>
    <message>
        <source>次の文字はシフトJISで表せません。保存すると、ファイルとエディタのこれらの文字はすべて「?」になります。

%1
このまま保存しますか?</source>
        <translation>The following characters cannot be written in Shift-JIS. Saving turns each of them into &quot;?&quot; in the file and in the editor.

%1
Save anyway?</translation>
    </message>
    <message>
        <source>%1 は通常のファイルではないため、メッセージファイルとして保存できません</source>
        <translation>%1 is not a regular file, so the messages cannot be saved to it.</translation>
    </message>
    <message>
        <source>ファイル名 %1 はシフトJISで表せないため、起動時に読み込むファイルとして記録できません</source>
        <translation>The file name %1 cannot be written in Shift-JIS, so it cannot be kept as the file to read at startup.</translation>
    </message>
</context>
<context>
    <name>SettingsOtherPage</name>
    <message>
        <source>その他</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>ﾌﾟﾛｸﾞﾗﾑ起動と同時にｽｸﾛｰﾙ･ﾒｯｾｰｼﾞをｽﾀｰﾄ(&amp;A)</source>
        <translation>Start scrolling &amp;automatically at startup</translation>
    </message>
    <message>
        <source>ﾛｸﾞｲﾝ時にﾌﾟﾛｸﾞﾗﾑを起動(&amp;L)</source>
        <translation>Start the program at &amp;login</translation>
    </message>
    <message>
        <source>ﾏｳｽをﾒｯｾｰｼﾞに重ねている間はｽｸﾛｰﾙを止める(&amp;P)</source>
        <translation>&amp;Pause while the mouse is over the text</translation>
    </message>
</context>
<context>
    <name>SettingsSpeedPage</name>
    <message>
        <source>ｽｸﾛｰﾙの速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>ﾒｯｾｰｼﾞ表示周期の設定</source>
        <translation>Step interval</translation>
    </message>
    <message>
        <source>msec</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>ﾒｯｾｰｼﾞ移動距離の設定</source>
        <translation>Step size</translation>
    </message>
    <message>
        <source>dot</source>
        <translation>px</translation>
    </message>
    <message>
        <source>行間表示ｳｪｲﾄの設定</source>
        <translation>Pause between lines</translation>
    </message>
    <message>
        <source>sec</source>
        <translation>s</translation>
    </message>
</context>
<context>
    <name>TFormPimSet</name>
    <message>
        <source>ﾃｷｽﾄﾌｧｲﾙ(*.TXT)(*.[tT][xX][tT])</source>
        <translation>Text files (*.TXT)(*.[tT][xX][tT])</translation>
    </message>
    <message>
        <source>すべてのﾌｧｲﾙ(*.*)(*)</source>
        <translation>All files (*.*)(*)</translation>
    </message>
    <message>
        <source>設定</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>確認</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>キャンセル</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TestButton</name>
    <message>
        <source>ﾃｽﾄ表示開始(&amp;T)</source>
        <translation>Start &amp;test</translation>
    </message>
    <message>
        <source>ﾃｽﾄ表示停止(&amp;T)</source>
        <translation>Stop &amp;test</translation>
    </message>
</context>
</TS>
