// The single file's first script. Where the file was cut short in transfer
// before the loader's end, the loader cannot say so; this says it, once the
// file has been read, if the mark after the file's last part is missing.
document.addEventListener('DOMContentLoaded', function () {
    'use strict';
    const screen = document.getElementById('screen');
    const message = document.getElementById('message');
    if (document.getElementById('tivlon-end') || !screen || !message || screen.dataset.state === 'failed')
        return;
    message.textContent = 'Файл Тивлона повреждён: он скачан не полностью или изменён при пересылке. ' +
        'Скачайте его заново.';
    message.className = 'error';
    const progress = document.getElementById('progress');
    if (progress)
        progress.hidden = true;
    screen.dataset.state = 'failed';
});
