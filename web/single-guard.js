// The single file's first script. The loader comes after it as text, and is
// run from here only once the file has been read to the mark after its last
// part and the text is as long as it was made: a file cut short in
// transfer runs no part of a script, and says instead that it is damaged.
document.addEventListener('DOMContentLoaded', function () {
    'use strict';
    const loader = document.getElementById('tivlon-loader');
    if (document.getElementById('tivlon-end') && loader && loader.textContent.length === Number(loader.dataset.length)) {
        const script = document.createElement('script');
        script.textContent = loader.textContent;
        loader.after(script);
        return;
    }
    const screen = document.getElementById('screen');
    let message = document.getElementById('message');
    if (!message) {
        message = document.createElement('div');
        message.id = 'message';
        document.body.append(message);
    }
    message.textContent = 'Файл Тивлона повреждён: он скачан не полностью или изменён при пересылке. ' +
        'Скачайте его заново.';
    message.className = 'error';
    const progress = document.getElementById('progress');
    if (progress)
        progress.hidden = true;
    if (screen)
        screen.dataset.state = 'failed';
});
